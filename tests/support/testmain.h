#pragma once

// Test entry point: every test program runs with a HOME and configuration directory of its own,
// made fresh for the run and removed afterwards, and with the application names of the real
// program, so settings and documents paths resolve as they do on the device.

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace TonvikTest {
// Creates the temporary home and points HOME and XDG_CONFIG_HOME at it. Must run before the
// application object and before any QSettings exists.
QTemporaryDir& prepareEnvironment();
// Path of the temporary home made by prepareEnvironment().
QString homePath();
}  // namespace TonvikTest

#define TONVIK_TEST_MAIN(TestObject)                                                                         \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        TonvikTest::prepareEnvironment();                                                                    \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
