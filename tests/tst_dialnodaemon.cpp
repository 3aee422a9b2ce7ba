#include "app/oxsystem.h"
#include "app/tonvik.h"
#include "dial/oxdummydialdialog.h"
#include "dial/oxdummypushdial.h"
#include "framework/oxradiobutton.h"
#include "support/fakepigpiod.h"
#include "support/testmain.h"
#include "support/windowprobes.h"
#include "widgets/oxvolumewidget.h"

#include <QDial>
#include <QPushButton>
#include <QRegularExpression>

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
        _window->onChangeState(4);
        _window->onChangeState(3);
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
        QCOMPARE(_window->currentState(), 3);
    }

    void worksByTouch()
    {
        QTest::mouseClick(_window->findChild<OxRadioButton*>("_buttonAlarm"), Qt::LeftButton);
        QCOMPARE(_window->currentState(), 4);
        QTest::mouseClick(_window->findChild<OxRadioButton*>("_buttonBack"), Qt::LeftButton);
        QCOMPARE(_window->currentState(), 3);
    }

    void simulatorIsShownBesideTheWindow()
    {
        OxDummyDialDialog* dialog = simulator();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(dialog->isWindow());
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
        QCOMPARE(_window->currentState(), 4);

        QTest::mouseClick(dialog->rightDial()->pushButton(), Qt::LeftButton);  // Back
        QCOMPARE(_window->currentState(), 3);
        QTest::mouseClick(dialog->rightDial()->pushButton(), Qt::LeftButton);  // Shutdown
        QCOMPARE(_window->currentState(), 9);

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
