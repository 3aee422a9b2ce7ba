#pragma once

#include "app/oxurl.h"
#include "framework/oxdialbuttongroup.h"
#include "ui_tonvik.h"

#include <QMap>
#include <QMediaPlayer>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <memory>

class OxAlarmControl;
class OxAlarmRinger;
class OxControl;
class OxDialButton;
class OxDialHandler;
class OxDummyDialDialog;
class OxPlayerControl;
class OxSenderControl;
class OxSongsControl;
class OxUSBControl;
class PiGRotaryDial;

// The main window: builds the whole radio, shows one page at a time and routes the dials.
class Tonvik : public QWidget, private Ui_TonvikWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(Tonvik)

public:
    // The page ids: the keys' ids in the key bar and the keys of the page map. Pause, Stop and Back
    // are commands without a page of their own.
    enum PageId
    {
        Player = 0,
        Pause = 1,
        Stop = 2,
        Clock = 3,
        Alarm = 4,
        Sender = 5,
        Songs = 6,
        USB = 7,
        Back = 8,
        Shutdown = 9
    };
    Q_ENUM(PageId)

    Tonvik();
    ~Tonvik() override;

    void addControl(int id, OxControl* control);
    QString stateName(int id) const;

    int currentState() const { return _currentState; }
    // The page of this id, made now if it is one made on demand and not made yet.
    OxControl* control(int id);
    const OxUrl& currentEntry() const { return _current; }
    OxAlarmRinger* alarmRinger() const { return _ringer; }
    // Idle time after which a page other than Player and Clock gives way to the Clock.
    void setIdleInterval(int milliseconds) { _idleTimer.setInterval(milliseconds); }
    const QTimer& idleTimer() const { return _idleTimer; }

    // Where main places the window on a screen with this available size.
    static QPoint startPosition(const QSize& available);

public slots:
    void onChangeState(int id);
    void onLeftButtonClicked();
    void onLeftDeltaChanged(int delta);
    void onRightButtonClicked();
    void onRightDeltaChanged(int delta);
    void onPlayingChanged(QMediaPlayer::State state);
    void onPlayCurrentUrl();
    void onPlayUrl(OxUrl item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void onIdleTimeOut();
    void onAlarmRang();
    void onPlayAlarmEntry(const OxUrl& entry);
    void onAlarmSilenced();
    void onAlarmVolume(int level);
    void onSnooze();
    // The hardware dials came or went: the on-screen dials stand in while they are gone.
    void onDaemonConnectedChanged(bool connected);
    // The drives below the media folder changed: a file that played from a stick now gone stops.
    void onDrivesChanged();

private:
    void setupFonts();
    // Runs once, right after the window's first frame: what that frame does not need comes then.
    void afterFirstFrame();
    void setupControls();
    // The pages made on demand: each is made when first asked for, and those still missing
    // after the first frame come one an event-loop pass (makeLatePages).
    void makePage(int id);
    void makeLatePages();
    void raiseKeysOverPages();
    void showDialsStandIn();
    void setupConnections();
    void setupDefaults();
    void showTitleText(bool grey);
    QString titleText() const;
    void onNoteChanged(const QString& note);
    void onSoundConfirmed();
    void noteUserActivity();
    void setupSnooze();
    // The Snooze button lies over the spectrum while an alarm rings on the player page, and
    // takes the left dial first.
    void updateSnooze();

    OxDialHandler* _dialHandler = nullptr;
    int _currentState = Songs;  // not the clock: the first change, to the clock, is made
    bool _dialOnPage = false;
    QMediaPlayer::State _playerState = QMediaPlayer::StoppedState;
    OxPlayerControl* _playerControl = nullptr;
    OxSenderControl* _senderControl = nullptr;
    OxSongsControl* _songsControl = nullptr;
    OxAlarmControl* _alarmControl = nullptr;
    OxUSBControl* _usbControl = nullptr;
    OxUrl _current;
    QString _note;  // what the player page says after the current title
    // What the title bar names: the current entry, or what an alarm rings in its place.
    OxUrl _titleEntry;
    OxAlarmRinger* _ringer = nullptr;
    OxDialButton* _buttonSnooze = nullptr;
    bool _snoozeHoldsDial = false;
    bool _silencing = false;
    bool _firstPaint = true;
    bool _firstFrameOut = false;
    bool _dialsStandIn = false;  // the daemon is missing: the on-screen dials stand in
    QString _titleStyle;
    QTimer _idleTimer;
    // The on-screen dials, for a machine without the daemon: made when first needed, after the
    // first frame.
    std::unique_ptr<OxDummyDialDialog> _dummyDialDialog;
    PiGRotaryDial* _dialLeft = nullptr;
    PiGRotaryDial* _dialRight = nullptr;
    QSettings _settings;
    OxDialButtonGroup _keyBar;
    QMap<int, OxControl*> _controls;
    QList<int> _pagesToMake{Sender, Songs, USB, Shutdown};  // made on demand, not made yet
    // The page last faded in, for a change away from an id whose page does not exist.
    OxControl* _shownControl = nullptr;
};
