#include "app/oxsystem.h"
#include "app/tonvik.h"
#include "dial/oxdummydialdialog.h"
#include "dial/oxdummypushdial.h"
#include "dial/pigpio.h"
#include "framework/oxradiobutton.h"
#include "pages/oxclockcontrol.h"
#include "support/fakepigpiod.h"
#include "support/testmain.h"
#include "support/windowprobes.h"
#include "widgets/oxflipdigit.h"
#include "widgets/oxvolumewidget.h"

#include <QDial>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include <memory>

using TonvikTest::hoveredKey;
using TonvikTest::simulator;

// A machine without the pigpio daemon: the window comes up, works by touch, and the on-screen
// dials beside it stand in for the encoders.
class TestDialNoDaemon : public QObject
{
    Q_OBJECT

    std::unique_ptr<Tonvik> _window;

    // The Clock page afresh: the key bar holds the dial, pointing at the Clock key.
    void showClock()
    {
        _window->onChangeState(Tonvik::Alarm);
        _window->onChangeState(Tonvik::Clock);
    }

private slots:
    void initTestCase()
    {
        FakePigpiod::exportRefusingAddress();
        OxSystem::setShellRunner([](const QByteArray&) { return 0; });
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ -- PiGPIO::PiGPIO\\(\\):  -\\d+$"));
        QTest::ignoreMessage(QtDebugMsg, "-- PiGPIO::PiGPIO() FAIL");
        _window = std::make_unique<Tonvik>();
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        QCOMPARE(_window->currentState(), Tonvik::Clock);
        // The check runs on the dial layer's thread; its lines come before the state changes.
        QTRY_COMPARE(PiGPIO::Instance().state(), PiGPIO::State::Disconnected);
    }

    void worksByTouch()
    {
        QTest::mouseClick(_window->findChild<OxRadioButton*>("_buttonAlarm"), Qt::LeftButton);
        QCOMPARE(_window->currentState(), Tonvik::Alarm);
        QTest::mouseClick(_window->findChild<OxRadioButton*>("_buttonBack"), Qt::LeftButton);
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
        showClock();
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
        showClock();
        QDial* left = dialog->leftDial()->dial();
        left->setValue(left->value() + 1);
        QCOMPARE(hoveredKey(*_window), QStringLiteral("_buttonAlarm"));
        QTest::mouseClick(dialog->leftDial()->pushButton(), Qt::LeftButton);
        QCOMPARE(_window->currentState(), Tonvik::Alarm);

        QTest::mouseClick(dialog->rightDial()->pushButton(), Qt::LeftButton);  // Back
        QCOMPARE(_window->currentState(), Tonvik::Clock);
        QTest::mouseClick(dialog->rightDial()->pushButton(), Qt::LeftButton);  // Shutdown
        QCOMPARE(_window->currentState(), Tonvik::Shutdown);

        const OxVolumeWidget* volume = _window->findChild<OxVolumeWidget*>("_volumeWidget");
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
