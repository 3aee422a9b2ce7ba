#pragma once

#include "app/oxurl.h"
#include "dial/oxdummydialdialog.h"
#include "framework/oxdialbuttongroup.h"
#include "ui_tonvik.h"

#include <QMap>
#include <QMediaPlayer>
#include <QSettings>
#include <QTimer>
#include <QWidget>

class OxAlarmControl;
class OxControl;
class OxDialHandler;
class OxPlayerControl;
class PiGRotaryDial;

// The main window: builds the whole radio, shows one page at a time and routes the dials.
class Tonvik : public QWidget, private Ui_TonvikWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(Tonvik)

public:
    Tonvik();
    ~Tonvik() override;

    void addControl(int id, OxControl* control);
    QString stateName(int id) const;

    int currentState() const { return _currentState; }
    OxControl* control(int id) const { return _controls.value(id); }
    const OxUrl& currentEntry() const { return _current; }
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

private slots:
    void onIdleTimeOut();

private:
    void setupFonts();
    void setupControls();
    void setupConnections();
    void setupDefaults();
    void showTitleText(bool grey);
    void noteUserActivity();

    OxDialHandler* _dialHandler = nullptr;
    int _currentState = 6;  // the first change has a page to fade out
    bool _dialOnPage = false;
    QMediaPlayer::State _playerState = QMediaPlayer::StoppedState;
    OxPlayerControl* _playerControl = nullptr;
    OxAlarmControl* _alarmControl = nullptr;
    OxUrl _current;
    QString _titleStyle;
    QTimer _idleTimer;
    OxDummyDialDialog _dummyDialDialog;  // the on-screen dials, for a machine without the daemon
    PiGRotaryDial* _dialLeft = nullptr;
    PiGRotaryDial* _dialRight = nullptr;
    QSettings _settings;
    OxDialButtonGroup _keyBar;
    QMap<int, OxControl*> _controls;
    // The page last faded in, for a change away from an id whose page does not exist.
    OxControl* _shownControl = nullptr;
};
