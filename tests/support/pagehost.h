#pragma once

// The window a page test puts its pages in: the device's 800 x 440, shown and on screen, so that
// pages fade, paint and take touches as they do in the program. Its pages go with it.

#include <QWidget>
#include <QtTest>

namespace TonvikTest {
class PageHost : public QWidget
{
public:
    PageHost() { resize(800, 440); }

    // Shows the host and waits until it is on screen; false when it never gets there.
    bool showExposed()
    {
        show();
        return QTest::qWaitForWindowExposed(this);
    }
};
}  // namespace TonvikTest
