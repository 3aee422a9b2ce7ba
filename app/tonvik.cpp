#include "app/tonvik.h"

#include "app/oxsettingsfile.h"
#include "app/readresource.h"
#include "dial/oxdialwiring.h"
#include "dial/oxdummydialdialog.h"
#include "dial/oxdummypushdial.h"
#include "dial/pigpio.h"
#include "dial/pigrotarydial.h"
#include "framework/oxcontrol.h"
#include "framework/oxdialbutton.h"
#include "framework/oxlistcontrol.h"
#include "framework/oxradiobutton.h"
#include "pages/oxalarmcontrol.h"
#include "pages/oxalarmringer.h"
#include "pages/oxclockcontrol.h"
#include "pages/oxmediastart.h"
#include "pages/oxplayercontrol.h"
#include "pages/oxsendercontrol.h"
#include "pages/oxshutdowncontrol.h"
#include "pages/oxsongscontrol.h"
#include "pages/oxusbcontrol.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QPushButton>
#include <QStandardPaths>

// The USB page asks for itself by id when a stick comes.
static_assert(OxUSBControl::PageId == Tonvik::USB, "the USB page's id is the window's");

namespace {
constexpr int IdleMilliseconds = 60 * 1000;
const QString BuiltInStationList = QStringLiteral(":/data/tonvik.senderlist.csv");
// Title and url of the entry that sounded last, brought back as the current entry at start.
const QString LastEntryKey = QStringLiteral("LastEntry");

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
    // Before any page or default writes to the settings and so rewrites the file.
    OxSettingsFile::keepIfUnreadable(_settings);
    setupUi(this);
    resize(800, 440);
    setupFonts();
    setupControls();
    setupConnections();
    setupDefaults();
    _alarmControl->onShow();  // loads and arms the stored alarm
    onChangeState(Clock);

    const QString version = QStringLiteral("Tonvik " TONVIK_VERSION);
    _version->setText(version);
    qDebug().noquote() << version;
}

Tonvik::~Tonvik()
{
    qApp->removeEventFilter(this);
    _ringer->stop();
    _playerControl->stopPlaying();
    delete _ringer;
    _ringer = nullptr;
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
    _keyBar.addKeyButton(_buttonPlay, Player, QStringLiteral("play"));
    _keyBar.addKeyButton(_buttonPause, Pause, QStringLiteral("pause"));
    _keyBar.addKeyButton(_buttonStop, Stop, QStringLiteral("stop"));
    _keyBar.addKeyButton(_buttonAlarm, Alarm, QStringLiteral("alarm"));
    _keyBar.addKeyButton(_buttonClock, Clock, QStringLiteral("clock"));
    _keyBar.addKeyButton(_buttonSender, Sender, QStringLiteral("sender"));
    _keyBar.addKeyButton(_buttonSongs, Songs, QStringLiteral("songs"));
    _keyBar.addKeyButton(_buttonUSB, USB, QStringLiteral("usb"));
    _keyBar.addKeyButton(_buttonBack, Back, QStringLiteral("down"));
    _keyBar.addKeyButton(_buttonShutdown, Shutdown, QStringLiteral("shutdown"));

    _buttonBack->hide();
    _buttonPause->hide();

    // The pages the first frame needs, or whose work starts with the program: the player, the
    // alarm and its ringer, and the USB page, whose watch on the mounts must see a stick the
    // automounter mounts while the window comes up. The others are made on demand (makePage).
    _playerControl = new OxPlayerControl(this, &_settings);
    _alarmControl = new OxAlarmControl(this, &_settings);
    _ringer = new OxAlarmRinger(_playerControl, &_settings);

    // Pause, Stop and Back are commands without a page of their own.
    addControl(Player, _playerControl);
    addControl(Pause, nullptr);
    addControl(Stop, nullptr);
    addControl(Clock, new OxClockControl(this, &_settings));
    addControl(Alarm, _alarmControl);
    addControl(Back, nullptr);
    makePage(USB);
}

void Tonvik::raiseKeysOverPages()
{
    // The clock and alarm pages are 275 high and reach 15 px into the key row, which must still
    // take every touch on its keys: the row lies above every page, and the Snooze button, while
    // it shows, above the player page.
    for (QWidget* keyRow : std::initializer_list<QWidget*>{
             _volumeWidget, _buttonSender, _buttonClock, _buttonAlarm, _buttonPlay, _buttonSongs, _buttonUSB,
             _buttonPause, _buttonShutdown, _buttonBack, _buttonStop})
        keyRow->raise();
    if (_buttonSnooze && _buttonSnooze->isVisible())
        _buttonSnooze->raise();
}

void Tonvik::makePage(int id)
{
    if (!_pagesToMake.removeOne(id))
        return;
    OxControl* page = nullptr;
    switch (id) {
    case Sender:
        page = _senderControl = new OxSenderControl(this, &_settings);
        break;
    case Songs:
        page = _songsControl = new OxSongsControl(this, &_settings);
        break;
    case USB:
        page = _usbControl = new OxUSBControl(this, &_settings);
        // First: the page change after it then shows the keys of a stopped player.
        connect(_usbControl, &OxUSBControl::driveMounted, this, &Tonvik::onDrivesChanged);
        connect(_usbControl, SIGNAL(driveMounted(int)), this, SLOT(onChangeState(int)));
        break;
    case Shutdown:
        page = new OxShutdownControl(this, &_settings);
        break;
    default:
        return;
    }
    if (auto* list = qobject_cast<OxListControl*>(page))
        connect(list, SIGNAL(entryActivated(OxUrl)), this, SLOT(onPlayUrl(OxUrl)));
    // Made hidden: onChangeState raises it, and the keys over it, when it fades in.
    _controls.insert(id, page);
}

OxControl* Tonvik::control(int id)
{
    makePage(id);
    return _controls.value(id);
}

void Tonvik::setupConnections()
{
    using OxDialWiring::Left;
    using OxDialWiring::Right;
    _dialLeft = new PiGRotaryDial(Left.a, Left.b, Left.button, this);
    _dialRight = new PiGRotaryDial(Right.a, Right.b, Right.button, this);
    connect(_dialLeft, SIGNAL(clicked()), this, SLOT(onLeftButtonClicked()));
    connect(_dialLeft, SIGNAL(deltaChanged(int)), this, SLOT(onLeftDeltaChanged(int)));
    connect(_dialRight, SIGNAL(clicked()), this, SLOT(onRightButtonClicked()));
    connect(_dialRight, SIGNAL(deltaChanged(int)), this, SLOT(onRightDeltaChanged(int)));
    // Without the daemon the dials never report: the on-screen dials beside the window stand in
    // while no daemon is connected.
    PiGPIO& daemon = PiGPIO::Instance();
    connect(daemon.status(), &PiGPIOStatus::connectedChanged, this, &Tonvik::onDaemonConnectedChanged);
    if (daemon.state() != PiGPIO::State::Unknown)
        onDaemonConnectedChanged(daemon.state() == PiGPIO::State::Connected);

    qRegisterMetaType<QMediaPlayer::State>("QMediaPlayer::State");
    connect(_playerControl, SIGNAL(stateChanged(QMediaPlayer::State)), this,
            SLOT(onPlayingChanged(QMediaPlayer::State)));
    connect(_playerControl, &OxPlayerControl::noteChanged, this, &Tonvik::onNoteChanged);
    connect(_playerControl, &OxPlayerControl::soundConfirmed, this, &Tonvik::onSoundConfirmed);
    // A drag on the volume bar sets the master volume once, when it ends.
    connect(_volumeWidget, &OxVolumeWidget::valueDragged, _playerControl,
            &OxPlayerControl::onDialDeltaChanged);

    // The alarm plays the current entry through the ringer, which falls back when it stays silent.
    connect(_alarmControl, SIGNAL(playCurrentUrl()), this, SLOT(onAlarmRang()));
    connect(_alarmControl, &OxAlarmControl::ringApproaching, this, [this] { _ringer->preflight(_current); });
    connect(_alarmControl, &OxAlarmControl::switchedOff, this, [this] {
        if (_ringer->state() == OxAlarmRinger::State::Snoozed)
            _ringer->stop();
    });
    connect(_ringer, &OxAlarmRinger::playEntry, this, &Tonvik::onPlayAlarmEntry);
    connect(_ringer, &OxAlarmRinger::silenced, this, &Tonvik::onAlarmSilenced);
    connect(_ringer, &OxAlarmRinger::volumeRequested, this, &Tonvik::onAlarmVolume);
    connect(_ringer, &OxAlarmRinger::stateChanged, this, &Tonvik::updateSnooze);
    connect(_volumeWidget, &OxVolumeWidget::valueDragged, _ringer, &OxAlarmRinger::endRise);
    setupSnooze();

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
    const QStringList last = _settings.value(LastEntryKey).toStringList();
    if (last.size() == 2 && !last.at(1).isEmpty())
        _current = OxUrl(last.at(0), last.at(1));
    _playerControl->setUrl(_current.url);
    _titleEntry = _current;
    _currentTitle->setText(_current.title);

    if (_settings.value(QStringLiteral("SongsPath")).toString().isEmpty()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString songsDir =
            _settings.value(QStringLiteral("SongsDir"), QStringLiteral("/my.tonvik/")).toString();
        _settings.setValue(QStringLiteral("SongsPath"), QString(documents + songsDir));
    }

    _titleStyle = readResource(QStringLiteral(":/data/tonvik.titlelabel.css"));
}

void Tonvik::showTitleText(bool grey)
{
    const QString colour = grey ? QStringLiteral("rgb(181,181,181)") : QStringLiteral("white");
    _currentTitle->setStyleSheet(_titleStyle.arg(colour));
    _currentTitle->setText(titleText());
}

QString Tonvik::titleText() const
{
    if (_note.isEmpty())
        return _titleEntry.title;
    return _titleEntry.title + QStringLiteral(" – ") + _note;
}

void Tonvik::onNoteChanged(const QString& note)
{
    _note = note;
    _currentTitle->setText(titleText());
}

void Tonvik::onSoundConfirmed()
{
    // What an alarm rings in place of the current entry is no choice of the user's.
    if (_titleEntry.url != _current.url)
        return;
    // A list of two survives every character a title or a path may hold. Every reconnect
    // confirms its sound again: the card is written only for another entry.
    const QStringList entry{_current.title, _current.url};
    if (_settings.value(LastEntryKey).toStringList() != entry)
        _settings.setValue(LastEntryKey, entry);
}

void Tonvik::addControl(int id, OxControl* control)
{
    _pagesToMake.removeOne(id);
    _controls.insert(id, control);
}

QString Tonvik::stateName(int id) const
{
    static const char* const names[] = {"Player", "Pause", "Stop", "Clock", "Alarm",
                                        "Sender", "Songs", "USB",  "Back",  "Shutdown"};
    if (id < Player || id > Shutdown)
        return QStringLiteral("42");
    return QString::fromLatin1(names[id]);
}

void Tonvik::onChangeState(int id)
{
    // Ids that no part of the system sends change nothing.
    if (id < Player || id > Shutdown)
        return;

    int target = id;
    switch (id) {
    case Player:
        showTitleText(false);
        _playerControl->togglePlaying(true);
        _buttonPlay->hide();
        _buttonPause->show();
        break;
    case Pause:
        // Someone is awake: a pause ends the ring, it would else go on to the next entry.
        if (_ringer->isRinging())
            _ringer->stop();
        showTitleText(true);
        _playerControl->togglePlaying(false);
        _buttonPlay->show();
        _buttonPause->hide();
        target = Player;
        break;
    case Stop:
        // Stop ends the alarm for the day, a snooze included; snooze itself stops this way too.
        if (!_silencing)
            _ringer->stop();
        // What an alarm rang in its place is gone with it: the title names the current entry.
        _titleEntry = _current;
        showTitleText(false);
        _playerControl->stopPlaying();
        _buttonPlay->show();
        _buttonPause->hide();
        target = Clock;
        break;
    case Back:
        target = Clock;
        break;
    default:
        break;
    }

    // Read only now: stopping the player may have run a whole nested change already.
    if (target == _currentState)
        return;

    _dialOnPage = true;
    OxControl* page = control(target);
    if (page) {
        // An id without a page leaves the page before it on screen; that one is faded out. A page
        // not made yet was never shown.
        OxControl* oldPage = _controls.value(_currentState);
        if (!oldPage)
            oldPage = _shownControl;
        if (oldPage != page) {
            if (oldPage)
                oldPage->fadeOut();
            page->fadeIn();
            // While both show, the page coming in takes the touches, whichever was made first.
            page->raise();
            raiseKeysOverPages();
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

    if (target == Player || target == Clock)
        _idleTimer.stop();
    else
        _idleTimer.start();
    updateSnooze();
}

void Tonvik::onLeftButtonClicked()
{
    noteUserActivity();
    if (_snoozeHoldsDial) {
        onSnooze();
        return;
    }
    if (_dialHandler)
        _dialHandler->onDialPushed();
}

void Tonvik::onLeftDeltaChanged(int delta)
{
    noteUserActivity();
    if (_snoozeHoldsDial) {
        // Turning leaves the Snooze button for the keys, Stop among them.
        _snoozeHoldsDial = false;
        _buttonSnooze->setHightlighted(false);
        _buttonSnooze->update();
    }
    if (_dialHandler)
        _dialHandler->onDialDeltaChanged(delta);
}

void Tonvik::onRightButtonClicked()
{
    noteUserActivity();
    onChangeState(_dialOnPage ? Back : Shutdown);
}

void Tonvik::onRightDeltaChanged(int delta)
{
    noteUserActivity();
    _ringer->endRise();
    _volumeWidget->onDialDeltaChanged(delta);
    // The player takes an absolute level: the bar's, once the bar has taken the step.
    _playerControl->onDialDeltaChanged(_volumeWidget->value());
}

void Tonvik::onPlayingChanged(QMediaPlayer::State state)
{
    qDebug().noquote() << " onStop: " << state << ": " << _currentState << ": " << stateName(_currentState);
    // While an alarm rings, a stop is the ringer's to answer: it plays the next entry.
    if (state == QMediaPlayer::StoppedState && _currentState == Player && !_ringer->isRinging()) {
        _playerState = QMediaPlayer::StoppedState;
        onChangeState(Stop);
        return;
    }
    _playerState = state;
}

void Tonvik::onPlayCurrentUrl()
{
    _titleEntry = _current;
    _playerControl->setUrl(_current.url);
    onChangeState(Player);
}

void Tonvik::onPlayUrl(OxUrl item)
{
    // A chosen entry ends a ring: its owner is awake.
    if (_ringer->isRinging())
        _ringer->stop();
    _current = item;
    onPlayCurrentUrl();
}

void Tonvik::onDrivesChanged()
{
    // A stick pulled out while one of its files plays: the automounter unmounts it lazily, so the
    // player may go on from what it has read. It stops, and the keys say so.
    const QString& url = _titleEntry.url;  // what the player was given last
    if (_playerState == QMediaPlayer::StoppedState || !url.startsWith(QLatin1String("file:")) ||
        url.startsWith(QLatin1String("file://")) || QFileInfo::exists(url.mid(5)))
        return;
    _playerControl->stopPlaying();
    _playerState = QMediaPlayer::StoppedState;
    _buttonPlay->show();
    _buttonPause->hide();
    _buttonStop->setEnabled(false);
}

void Tonvik::onDaemonConnectedChanged(bool connected)
{
    _dialsStandIn = !connected;
    if (connected && _dummyDialDialog) {
        disconnect(_dummyDialDialog.get(), nullptr, this, nullptr);
        disconnect(_dummyDialDialog->leftDial()->pushButton(), nullptr, this, nullptr);
        disconnect(_dummyDialDialog->rightDial()->pushButton(), nullptr, this, nullptr);
        _dummyDialDialog->showBeside(nullptr);
        _dummyDialDialog->hide();
    }
    // A second window before this one's first frame would only hold that frame back.
    if (!connected && _firstFrameOut)
        showDialsStandIn();
}

void Tonvik::showDialsStandIn()
{
    if (!_dummyDialDialog)
        _dummyDialDialog = std::make_unique<OxDummyDialDialog>();
    const OxDummyDialDialog* dials = _dummyDialDialog.get();
    connect(dials, SIGNAL(leftDeltaChanged(int)), this, SLOT(onLeftDeltaChanged(int)), Qt::UniqueConnection);
    connect(dials, SIGNAL(rightDeltaChanged(int)), this, SLOT(onRightDeltaChanged(int)),
            Qt::UniqueConnection);
    connect(dials->leftDial()->pushButton(), SIGNAL(clicked()), this, SLOT(onLeftButtonClicked()),
            Qt::UniqueConnection);
    connect(dials->rightDial()->pushButton(), SIGNAL(clicked()), this, SLOT(onRightButtonClicked()),
            Qt::UniqueConnection);
    _dummyDialDialog->showBeside(this);
}

void Tonvik::onAlarmRang()
{
    _ringer->ring(_current);
}

void Tonvik::onPlayAlarmEntry(const OxUrl& entry)
{
    _titleEntry = entry;
    _playerControl->setUrl(entry.url);
    onChangeState(Player);
    // Also when the player page was shown already and the state did not change.
    showTitleText(false);
}

void Tonvik::onAlarmSilenced()
{
    _silencing = true;
    onChangeState(Stop);
    _silencing = false;
}

void Tonvik::onAlarmVolume(int level)
{
    // The same way as a turn of the right dial: the bar shows it, the player page sets it.
    _volumeWidget->setValue(level);
    _volumeWidget->update();
    _playerControl->onDialDeltaChanged(level);
}

void Tonvik::onSnooze()
{
    _ringer->snooze();
}

void Tonvik::setupSnooze()
{
    _buttonSnooze = new OxDialButton(this);
    _buttonSnooze->setObjectName(QStringLiteral("_buttonSnooze"));
    _buttonSnooze->setText(QStringLiteral("Snooze"));
    _buttonSnooze->setGeometry(200, 60, 400, 130);
    _buttonSnooze->setFont(QFont(QStringLiteral("Valley Grrrl NF"), 28));
    _buttonSnooze->setFocusPolicy(Qt::NoFocus);
    _buttonSnooze->setStyleSheet(
        QStringLiteral("border: 5px solid rgb(66, 66, 66); border-radius: 12px; background: rgb(44, 44, 44);"
                       "color: white;"));
    _buttonSnooze->hide();
    connect(_buttonSnooze, &QPushButton::clicked, this, &Tonvik::onSnooze);
}

void Tonvik::updateSnooze()
{
    const bool show = _ringer->isRinging() && _currentState == Player;
    if (show && !_buttonSnooze->isVisible()) {
        _buttonSnooze->raise();
        _buttonSnooze->show();
        _snoozeHoldsDial = true;
    } else if (!show) {
        _buttonSnooze->hide();
        _snoozeHoldsDial = false;
    }
    _buttonSnooze->setHightlighted(_snoozeHoldsDial);
    _buttonSnooze->update();
}

void Tonvik::onIdleTimeOut()
{
    onChangeState(Clock);
}

void Tonvik::noteUserActivity()
{
    if (_idleTimer.isActive())
        _idleTimer.start();
}

void Tonvik::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!_firstPaint)
        return;
    _firstPaint = false;
    // Queued: the frame is flushed to the screen after its paint events.
    QMetaObject::invokeMethod(this, &Tonvik::afterFirstFrame, Qt::QueuedConnection);
}

void Tonvik::afterFirstFrame()
{
    _firstFrameOut = true;
    // GStreamer's start runs on a pool thread meanwhile.
    OxMediaStart::begin();
    if (_dialsStandIn)
        showDialsStandIn();
    makeLatePages();
}

void Tonvik::makeLatePages()
{
    // One page an event-loop pass, so that no pass holds the clock up for long; the media
    // player comes last.
    if (_pagesToMake.isEmpty()) {
        _playerControl->preparePlayerSoon();
        return;
    }
    makePage(_pagesToMake.first());
    QMetaObject::invokeMethod(this, &Tonvik::makeLatePages, Qt::QueuedConnection);
}

bool Tonvik::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
            noteUserActivity();
        // Touching the volume ends the wake-up rise where it stands.
        if (watched == _volumeWidget && _ringer)
            _ringer->endRise();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
