/*
 * Sets up the program's window for a test and finds its widgets. The constructor settles which
 * daemon address the client library will see, make() then builds and shows the window, and the
 * handles and clicks need a window that make() has built. The state spy lives within the window's
 * lifetime: attached last, dropped first.
 */
#include "support/windowfixture.h"

#include <QtTest>

namespace TonvikTest {
WindowFixture::WindowFixture(Daemon daemon)
{
    if (daemon == GivenDaemon)
        return;
    if (daemon == NoDaemon) {
        FakePigpiod::exportRefusingAddress();
        return;
    }
    _daemon = std::make_unique<FakePigpiod>();
    _daemon->restDials();
    _daemon->exportAddress();
}

WindowFixture::~WindowFixture()
{
    reset();
}

void WindowFixture::make()
{
    // A null daemon passes, as with NoDaemon and GivenDaemon. A failed check leaves only make();
    // the calling test runs on.
    QVERIFY(!_daemon || _daemon->isListening());
    _states.reset();
    _window = std::make_unique<Tonvik>();
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    QVERIFY(player());
    // The media player comes up after the first frame, bringing up GStreamer on the GUI thread
    // (with a fresh home, scanning its plugins): a case that times that thread starts after it.
    QTRY_VERIFY_WITH_TIMEOUT(player()->hasMediaPlayer(), 10000);
    // Attached only here, so states from start-up are not recorded and lastState() begins as
    // stopped.
    _states = std::make_unique<QSignalSpy>(player(), &OxPlayerControl::stateChanged);
    QCOMPARE(_window->currentState(), Tonvik::Clock);
}

void WindowFixture::reset()
{
    _states.reset();
    _window.reset();
}

void WindowFixture::showClock() const
{
    // Through Alarm first, so that going to the Clock is a change of page even when it already
    // shows.
    _window->onChangeState(Tonvik::Alarm);
    _window->onChangeState(Tonvik::Clock);
}

OxRadioButton* WindowFixture::key(const char* name) const
{
    return _window->findChild<OxRadioButton*>(QLatin1String(name));
}

void WindowFixture::click(const char* name) const
{
    QTest::mouseClick(key(name), Qt::LeftButton);
}

QLabel* WindowFixture::title() const
{
    return _window->findChild<QLabel*>(QStringLiteral("_currentTitle"));
}

OxPlayerControl* WindowFixture::player() const
{
    return qobject_cast<OxPlayerControl*>(_window->control(Tonvik::Player));
}

OxSpectrumWidget* WindowFixture::spectrum() const
{
    return player()->findChild<OxSpectrumWidget*>(QStringLiteral("_spectrumWidget"));
}

OxVolumeWidget* WindowFixture::volume() const
{
    return _window->findChild<OxVolumeWidget*>(QStringLiteral("_volumeWidget"));
}

QMediaPlayer::State WindowFixture::lastState() const
{
    if (!_states || _states->isEmpty())
        return QMediaPlayer::StoppedState;
    return _states->last().at(0).value<QMediaPlayer::State>();
}
}  // namespace TonvikTest
