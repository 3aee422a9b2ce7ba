#pragma once

// The whole window as the tests drive it: the client library pointed at a fake pigpio daemon with
// both dials at rest (or at a port where no daemon listens), the shell recorded instead of run,
// and handles on what a person sees and hears. Used like a pointer to the window.

#include "app/tonvik.h"
#include "framework/oxradiobutton.h"
#include "pages/oxplayercontrol.h"
#include "support/fakepigpiod.h"
#include "support/shellrecorder.h"
#include "widgets/oxspectrumwidget.h"
#include "widgets/oxvolumewidget.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QSignalSpy>

#include <memory>

namespace TonvikTest {
class WindowFixture
{
public:
    enum Daemon
    {
        FakeDaemon,  // dials read through the fake daemon
        NoDaemon,    // connecting is refused: the on-screen dials stand in
        GivenDaemon  // the address is left as the environment gives it, as to a child run of a test
    };

    // Before the window's first use of the client library, that is as a member of the test object.
    explicit WindowFixture(Daemon daemon = FakeDaemon);
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // Builds the window from the settings as they are and shows it: it is on screen, on the
    // Clock page, its first frame is out, and the player's states are recorded from now on.
    // Failures are the test's.
    void make();
    // The window goes (it stops its player first).
    void reset();
    // The Clock page afresh: the key bar holds the dial, pointing at the Clock key.
    void showClock() const;

    Tonvik* get() const { return _window.get(); }
    Tonvik* operator->() const { return _window.get(); }
    Tonvik& operator*() const { return *_window; }
    FakePigpiod& daemon() { return *_daemon; }  // with FakeDaemon only
    ShellRecorder& shell() { return _shell; }

    OxRadioButton* key(const char* name) const;
    void click(const char* name) const;
    QLabel* title() const;
    OxPlayerControl* player() const;
    OxSpectrumWidget* spectrum() const;
    OxVolumeWidget* volume() const;
    // The states the player page reported since make() (QMediaPlayer::State each).
    QSignalSpy& states() const { return *_states; }
    // The last state the player page reported since make(); stopped before the first.
    QMediaPlayer::State lastState() const;

private:
    std::unique_ptr<FakePigpiod> _daemon;
    ShellRecorder _shell;
    std::unique_ptr<Tonvik> _window;
    std::unique_ptr<QSignalSpy> _states;
};
}  // namespace TonvikTest
