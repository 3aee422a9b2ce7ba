#include "app/tonvik.h"

#include "app/readresource.h"
#include "dial/oxdummypushdial.h"
#include "dial/pigpio.h"
#include "dial/pigrotarydial.h"
#include "framework/oxcontrol.h"
#include "framework/oxradiobutton.h"
#include "pages/oxalarmcontrol.h"
#include "pages/oxclockcontrol.h"
#include "pages/oxplayercontrol.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QStandardPaths>

namespace {
constexpr int IdleMilliseconds = 60 * 1000;
const QString BuiltInStationList = QStringLiteral(":/data/tonvik.senderlist.csv");

// The first line of the built-in station list, so the default is always one of its stations.
QString defaultStationLine()
{
    if (!QFile::exists(BuiltInStationList))
        return QString();
    const QString text = readResource(BuiltInStationList);
    QString line = text.left(text.indexOf(QLatin1Char('\n')));
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}
}  // namespace

Tonvik::Tonvik() : QWidget(nullptr), _keyBar(nullptr)
{
    setupUi(this);
    resize(800, 440);
    setupFonts();
    setupControls();
    setupConnections();
    setupDefaults();
    _alarmControl->onShow();  // loads and arms the stored alarm
    onChangeState(3);

    const QString version = QStringLiteral("Tonvik " TONVIK_VERSION);
    _version->setText(version);
    qDebug().noquote() << version;
}

Tonvik::~Tonvik()
{
    qApp->removeEventFilter(this);
    _playerControl->stopPlaying();
    delete _dialLeft;
    _dialLeft = nullptr;
    delete _dialRight;
    _dialRight = nullptr;
    for (OxControl* page : qAsConst(_controls))
        delete page;
    _controls.clear();
}

QPoint Tonvik::startPosition(const QSize& available)
{
    return QPoint((available.width() - 800) / 2, (available.height() - 440) / 2 + 40);
}

void Tonvik::setupFonts()
{
    const QDir fonts(QStringLiteral(":/fonts/"));
    const QStringList entries = fonts.entryList();
    for (const QString& entry : entries)
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + entry);
}

void Tonvik::setupControls()
{
    _keyBar.addKeyButton(_buttonPlay, 0, QStringLiteral("play"));
    _keyBar.addKeyButton(_buttonPause, 1, QStringLiteral("pause"));
    _keyBar.addKeyButton(_buttonStop, 2, QStringLiteral("stop"));
    _keyBar.addKeyButton(_buttonAlarm, 4, QStringLiteral("alarm"));
    _keyBar.addKeyButton(_buttonClock, 3, QStringLiteral("clock"));
    _keyBar.addKeyButton(_buttonSender, 5, QStringLiteral("sender"));
    _keyBar.addKeyButton(_buttonSongs, 6, QStringLiteral("songs"));
    _keyBar.addKeyButton(_buttonUSB, 7, QStringLiteral("usb"));
    _keyBar.addKeyButton(_buttonBack, 8, QStringLiteral("down"));
    _keyBar.addKeyButton(_buttonShutdown, 9, QStringLiteral("shutdown"));

    _buttonBack->hide();
    _buttonPause->hide();

    // Pages in the order they are made; this build has no station list, songs or USB page.
    _playerControl = new OxPlayerControl(this, &_settings);

    _alarmControl = new OxAlarmControl(this, &_settings);

    // The map in id order; Pause, Stop and Back are commands without a page of their own.
    addControl(0, _playerControl);

    addControl(1, nullptr);
    addControl(2, nullptr);

    addControl(3, new OxClockControl(this, &_settings));

    addControl(4, _alarmControl);

    addControl(5, nullptr);  // station list page, not in this build
    addControl(6, nullptr);  // songs page, not in this build
    addControl(7, nullptr);  // USB page, not in this build
    addControl(8, nullptr);
    addControl(9, nullptr);  // shutdown page, not in this build
}

void Tonvik::setupConnections()
{
    _dialLeft = new PiGRotaryDial(27, 22, 17, this);
    _dialRight = new PiGRotaryDial(13, 6, 5, this);
    connect(_dialLeft, SIGNAL(clicked()), this, SLOT(onLeftButtonClicked()));
    connect(_dialLeft, SIGNAL(deltaChanged(int)), this, SLOT(onLeftDeltaChanged(int)));
    connect(_dialRight, SIGNAL(clicked()), this, SLOT(onRightButtonClicked()));
    connect(_dialRight, SIGNAL(deltaChanged(int)), this, SLOT(onRightDeltaChanged(int)));
    // Without the daemon the dials never report: the on-screen dials beside the window stand in.
    if (PiGPIO::Instance()._handle < 0) {
        connect(&_dummyDialDialog, SIGNAL(leftDeltaChanged(int)), this, SLOT(onLeftDeltaChanged(int)));
        connect(&_dummyDialDialog, SIGNAL(rightDeltaChanged(int)), this, SLOT(onRightDeltaChanged(int)));
        connect(_dummyDialDialog.leftDial()->pushButton(), SIGNAL(clicked()), this,
                SLOT(onLeftButtonClicked()));
        connect(_dummyDialDialog.rightDial()->pushButton(), SIGNAL(clicked()), this,
                SLOT(onRightButtonClicked()));
        _dummyDialDialog.showBeside(this);
    }

    qRegisterMetaType<QMediaPlayer::State>("QMediaPlayer::State");
    connect(_playerControl, SIGNAL(stateChanged(QMediaPlayer::State)), this,
            SLOT(onPlayingChanged(QMediaPlayer::State)));
    // A drag on the volume bar sets the master volume once, when it ends.
    connect(_volumeWidget, &OxVolumeWidget::valueDragged, _playerControl,
            &OxPlayerControl::onDialDeltaChanged);

    connect(_alarmControl, SIGNAL(playCurrentUrl()), this, SLOT(onPlayCurrentUrl()));

    connect(&_keyBar, SIGNAL(idClicked(int)), this, SLOT(onChangeState(int)));

    // Idle fallback to the Clock page: any touch or click in the window restarts the wait.
    _idleTimer.setSingleShot(true);
    _idleTimer.setTimerType(Qt::PreciseTimer);  // a coarse one may wait 5 % less or more
    _idleTimer.setInterval(IdleMilliseconds);
    connect(&_idleTimer, &QTimer::timeout, this, &Tonvik::onIdleTimeOut);
    qApp->installEventFilter(this);
}

void Tonvik::setupDefaults()
{
    if (!_settings.contains(QStringLiteral("DefaultSender")))
        _settings.setValue(QStringLiteral("DefaultSender"), defaultStationLine());
    _current = OxUrl(_settings.value(QStringLiteral("DefaultSender")).toString(), 20);
    _playerControl->setUrl(_current.url);
    _currentTitle->setText(_current.title);

    if (_settings.value(QStringLiteral("SongsPath")).toString().isEmpty()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString songsDir =
            _settings.value(QStringLiteral("SongsDir"), QStringLiteral("/my.tonvik/")).toString();
        _settings.setValue(QStringLiteral("SongsPath"), documents + songsDir);
    }

    _titleStyle = readResource(QStringLiteral(":/data/tonvik.titlelabel.css"));
}

void Tonvik::showTitleText(bool grey)
{
    const QString colour = grey ? QStringLiteral("rgb(181,181,181)") : QStringLiteral("white");
    _currentTitle->setStyleSheet(_titleStyle.arg(colour));
    _currentTitle->setText(_current.title);
}

void Tonvik::addControl(int id, OxControl* control)
{
    _controls.insert(id, control);
}

QString Tonvik::stateName(int id) const
{
    static const char* const names[] = {"Player", "Pause", "Stop", "Clock", "Alarm",
                                        "Sender", "Songs", "USB",  "Back",  "Shutdown"};
    if (id < 0 || id > 9)
        return QStringLiteral("42");
    return QString::fromLatin1(names[id]);
}

void Tonvik::onChangeState(int id)
{
    // Ids that no part of the system sends change nothing.
    if (id < 0 || id > 9)
        return;

    int target = id;
    switch (id) {
    case 0:
        showTitleText(false);
        _playerControl->togglePlaying(true);
        _buttonPlay->hide();
        _buttonPause->show();
        break;
    case 1:
        showTitleText(true);
        _playerControl->togglePlaying(false);
        _buttonPlay->show();
        _buttonPause->hide();
        target = 0;
        break;
    case 2:
        showTitleText(false);
        _playerControl->stopPlaying();
        _buttonPlay->show();
        _buttonPause->hide();
        target = 3;
        break;
    case 8:
        target = 3;
        break;
    default:
        break;
    }

    // Read only now: stopping the player may have run a whole nested change already.
    if (target == _currentState)
        return;

    _dialOnPage = true;
    OxControl* page = _controls[target];
    if (page) {
        // An id without a page leaves the page before it on screen; that one is faded out.
        OxControl* oldPage = _controls[_currentState];
        if (!oldPage)
            oldPage = _shownControl;
        if (oldPage != page) {
            if (oldPage)
                oldPage->fadeOut();
            page->fadeIn();
        }
        _shownControl = page;
        _dialHandler = page;
        if (!page->acceptDial()) {
            _dialHandler = &_keyBar;
            _dialOnPage = false;
        }
    }

    _buttonBack->setVisible(_dialOnPage);
    _buttonShutdown->setVisible(!_dialOnPage);
    _currentState = target;
    _keyBar.setCurrentActiveId(target);
    _buttonStop->setEnabled(_playerState == QMediaPlayer::PlayingState);

    if (target == 0 || target == 3)
        _idleTimer.stop();
    else
        _idleTimer.start();
}

void Tonvik::onLeftButtonClicked()
{
    noteUserActivity();
    if (_dialHandler)
        _dialHandler->onDialPushed();
}

void Tonvik::onLeftDeltaChanged(int delta)
{
    noteUserActivity();
    if (_dialHandler)
        _dialHandler->onDialDeltaChanged(delta);
}

void Tonvik::onRightButtonClicked()
{
    noteUserActivity();
    onChangeState(_dialOnPage ? 8 : 9);
}

void Tonvik::onRightDeltaChanged(int delta)
{
    noteUserActivity();
    _volumeWidget->onDialDeltaChanged(delta);
    // The player takes an absolute level: the bar's, once the bar has taken the step.
    _playerControl->onDialDeltaChanged(_volumeWidget->value());
}

void Tonvik::onPlayingChanged(QMediaPlayer::State state)
{
    qDebug().noquote() << " onStop: " << state << ": " << _currentState << ": " << stateName(_currentState);
    if (state == QMediaPlayer::StoppedState && _currentState == 0) {
        _playerState = QMediaPlayer::StoppedState;
        onChangeState(2);
        return;
    }
    _playerState = state;
}

void Tonvik::onPlayCurrentUrl()
{
    _playerControl->setUrl(_current.url);
    onChangeState(0);
}

void Tonvik::onPlayUrl(OxUrl item)
{
    _current = item;
    onPlayCurrentUrl();
}

void Tonvik::onIdleTimeOut()
{
    onChangeState(3);
}

void Tonvik::noteUserActivity()
{
    if (_idleTimer.isActive())
        _idleTimer.start();
}

bool Tonvik::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
            noteUserActivity();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
