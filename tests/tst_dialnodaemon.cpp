#include "dial/oxdummydialdialog.h"
#include "dial/oxdummypushdial.h"
#include "dial/pigpio.h"
#include "pages/oxclockcontrol.h"
#include "support/testmain.h"
#include "support/windowfixture.h"
#include "support/windowprobes.h"
#include "widgets/oxflipdigit.h"

#include <QDial>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

using TonvikTest::hoveredKey;
using TonvikTest::simulator;

// A machine without the pigpio daemon: the window comes up, works by touch, and the on-screen
// dials beside it stand in for the encoders.
class TestDialNoDaemon : public QObject
{
    Q_OBJECT

    TonvikTest::WindowFixture _window{TonvikTest::WindowFixture::NoDaemon};

private slots:
    void initTestCase()
    {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ -- PiGPIO::PiGPIO\\(\\):  -\\d+$"));
        QTest::ignoreMessage(QtDebugMsg, "-- PiGPIO::PiGPIO() FAIL");
        _window.make();
        // The check runs on the dial layer's thread; its lines come before the state changes.
        QTRY_COMPARE(PiGPIO::Instance().state(), PiGPIO::State::Disconnected);
    }

    void worksByTouch()
    {
        _window.click("_buttonAlarm");
        QCOMPARE(_window->currentState(), Tonvik::Alarm);
        _window.click("_buttonBack");
        QCOMPARE(_window->currentState(), Tonvik::Clock);
    }

    void simulatorIsShownBesideTheWindow()
    {
        OxDummyDialDialog* dialog = simulator();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(dialog->isWindow());
    }

    // On this 800-wide screen there is no room beside the window placed as the program places it:
    // the dials lie over it, but over none of its keys and none of the clock's digits.
    void simulatorCoversNoKeyAndNoDigit()
    {
        OxDummyDialDialog* dialog = simulator();
        QVERIFY(dialog);
        _window.showClock();
        const QRect area = _window->screen()->availableGeometry();
        _window->move(Tonvik::startPosition(area.size()));
        QTRY_COMPARE(_window->pos(), Tonvik::startPosition(area.size()));
        const QRect placed = dialog->frameGeometry();
        QVERIFY(area.contains(placed));
        QVERIFY(placed.intersects(_window->frameGeometry()));
        QList<QWidget*> uncovered;
        for (OxRadioButton* key : _window->findChildren<OxRadioButton*>())
            uncovered << key;
        const OxClockControl* clock = _window->findChild<OxClockControl*>();
        QVERIFY(clock);
        for (OxFlipDigit* digit : clock->findChildren<OxFlipDigit*>())
            uncovered << digit;
        QVERIFY(uncovered.size() >= 13);
        for (QWidget* widget : uncovered) {
            const QRect onScreen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            QVERIFY2(!placed.intersects(onScreen), qPrintable(widget->objectName()));
        }
        _window->move(0, 0);
    }

    void simulatorDrivesTheDials()
    {
        OxDummyDialDialog* dialog = simulator();
        QVERIFY(dialog);
        _window.showClock();
        QDial* left = dialog->leftDial()->dial();
        left->setValue(left->value() + 1);
        QCOMPARE(hoveredKey(*_window), QStringLiteral("_buttonAlarm"));
        QTest::mouseClick(dialog->leftDial()->pushButton(), Qt::LeftButton);
        QCOMPARE(_window->currentState(), Tonvik::Alarm);

        QTest::mouseClick(dialog->rightDial()->pushButton(), Qt::LeftButton);  // Back
        QCOMPARE(_window->currentState(), Tonvik::Clock);
        QTest::mouseClick(dialog->rightDial()->pushButton(), Qt::LeftButton);  // Shutdown
        QCOMPARE(_window->currentState(), Tonvik::Shutdown);

        const OxVolumeWidget* volume = _window.volume();
        QVERIFY(volume);
        const int before = volume->value();
        QDial* right = dialog->rightDial()->dial();
        right->setValue(right->value() + 3);
        QCOMPARE(volume->value(), before + 1);  // one step per change
        right->setValue(right->value() - 1);
        QCOMPARE(volume->value(), before);
    }
};

TONVIK_TEST_MAIN(TestDialNoDaemon)
#include "tst_dialnodaemon.moc"
