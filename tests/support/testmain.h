#pragma once

// Test entry point: every test program runs with a HOME and configuration directory of its own,
// made fresh for the run and removed afterwards, and with the application names of the real
// program, so settings and documents paths resolve as they do on the device; and with the
// program's font resolution and widget style, so grabs show what the device shows.

#include "app/oxdisplay.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// Set in builds with AddressSanitizer (tools/ci-sanitize.sh): it owns malloc, and each allocation
// costs several times the work, its stack unwound in full.
#if defined(__SANITIZE_ADDRESS__)
#define TONVIK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TONVIK_UNDER_ASAN 1
#endif
#endif

namespace TonvikTest {
// Creates the temporary home and points HOME and XDG_CONFIG_HOME at it. Must run before the
// application object and before any QSettings exists.
QTemporaryDir& prepareEnvironment();
// Path of the temporary home made by prepareEnvironment().
QString homePath();
// A local wall time written "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss" or
// "yyyy-MM-dd hh:mm"; any other text ends the program with a message, so that a table row cannot
// check nothing.
QDateTime localTime(const QString& text);
// Only when TONVIK_KEEP_IMAGES is set: saves the image as `name` into the temporary home, keeps
// that folder after the run and says where the picture is.
void saveImageIfAsked(const QImage& image, const QString& name);
}  // namespace TonvikTest

#define TONVIK_TEST_MAIN(TestObject)                                                                         \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        TonvikTest::prepareEnvironment();                                                                    \
        oxPrepareDisplay();                                                                                  \
        QApplication app(argc, argv);                                                                        \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
