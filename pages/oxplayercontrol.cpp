#include "pages/oxplayercontrol.h"

#include "pages/oxmediastart.h"

#include <QAudioProbe>
#include <QMediaContent>
#include <QMediaMetaData>

#include <algorithm>
#include <limits>

namespace {
// Often enough to notice silence within its bound, rare enough to cost nothing.
constexpr int WatchMilliseconds = 500;
constexpr int BuffersForSound = 2;
constexpr int BarsHoldMilliseconds = 1000;

bool isLive(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}
}  // namespace

OxPlayerControl::OxPlayerControl(QWidget* parent, QSettings* settings) : OxControl(parent, settings)
{
    setRange(0, 99);
    _value = 0;
    setupUi(this);
    _pauseLabel->hide();
    setAcceptDial(false);

    _fftCalc.moveToThread(&_fftThread);
    oxRegisterValVec();
    connect(&_fftCalc, SIGNAL(spectrumReady(OxValVec)), this, SLOT(onSpectrumReady(OxValVec)));
    _fftThread.start();

    _watch.setObjectName("_watch");
    _watch.setInterval(WatchMilliseconds);
    connect(&_watch, &QTimer::timeout, this, &OxPlayerControl::review);
    _retry.setObjectName("_retry");
    _retry.setSingleShot(true);
    connect(&_retry, &QTimer::timeout, this, &OxPlayerControl::open);
}

OxPlayerControl::~OxPlayerControl()
{
    _fftThread.quit();
    _fftThread.wait();
}

void OxPlayerControl::preparePlayer()
{
    if (_player)
        return;
    _audioProbe = std::make_unique<QAudioProbe>();
    _player = std::make_unique<QMediaPlayer>();
    _audioProbe->setSource(_player.get());
    _player->setVolume(100);
    connect(_player.get(), &QMediaPlayer::stateChanged, this, &OxPlayerControl::onPlayerStateChanged);
    connect(_player.get(), &QMediaPlayer::mediaStatusChanged, this, &OxPlayerControl::onMediaStatusChanged);
    connect(_player.get(), QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            &OxPlayerControl::onPlayerError);
    connect(_player.get(), &QMediaPlayer::positionChanged, this, &OxPlayerControl::onPositionChanged);
    connect(_player.get(), QOverload<>::of(&QMediaPlayer::metaDataChanged), this,
            &OxPlayerControl::onMetaDataChanged);
    connect(_audioProbe.get(), SIGNAL(audioBufferProbed(QAudioBuffer)), &_fftCalc,
            SLOT(onAudioProbed(QAudioBuffer)));
    // The probe's buffers arrive queued from the streaming thread.
    connect(_audioProbe.get(), &QAudioProbe::audioBufferProbed, this, &OxPlayerControl::onBufferProbed);
}

void OxPlayerControl::preparePlayerSoon()
{
    connect(&_mediaStart, &QFutureWatcher<void>::finished, this, &OxPlayerControl::preparePlayer,
            Qt::UniqueConnection);
    _mediaStart.setFuture(OxMediaStart::begin());
}

QMediaPlayer::State OxPlayerControl::playerState() const
{
    return _player ? _player->state() : QMediaPlayer::StoppedState;
}

void OxPlayerControl::setUrl(const QString& url)
{
    // A "file:" body is a local path, not a URL: "Track #1.mp3" or "100% Pure.mp3" must not be
    // cut at the '#' or decoded at the '%'. A file URL written out ("file:///...") stays a URL.
    if (url.startsWith(QLatin1String("file:")) && !url.startsWith(QLatin1String("file://")))
        _url = QUrl::fromLocalFile(url.mid(5));
    else
        _url = QUrl(url, QUrl::TolerantMode);
}

void OxPlayerControl::startPlaying()
{
    _pauseLabel->hide();
    const bool same = _openUrl == _url && !_openUrl.isEmpty();
    // Play on what plays, or on a start still under way, leaves it alone.
    if (_wanted && same && !_reconnecting && playerState() == QMediaPlayer::PlayingState)
        return;
    _wanted = true;
    if (same && playerState() == QMediaPlayer::PausedState) {
        _player->play();
        _sinceProgress.start();
        _watch.start();
        return;
    }
    // Whatever ended before (a stream closed by its server, a file at its end, an error, a
    // reconnect): the entry is opened afresh.
    _retry.stop();
    setReconnecting(false);
    _connecting = false;
    _heard = false;
    _startReopens = 0;
    _attempt = 0;
    _sinceSound.invalidate();
    _openUrl = _url;
    open();
}

void OxPlayerControl::pausePlaying()
{
    _wanted = false;
    _watch.stop();
    _retry.stop();
    _connecting = false;
    if (_reconnecting) {
        // Nothing is open while a reconnect waits; Play opens the entry again.
        setReconnecting(false);
        report(QMediaPlayer::PausedState);
    } else if (playerState() != QMediaPlayer::StoppedState) {
        _player->pause();
    }
    _pauseLabel->show();
}

void OxPlayerControl::togglePlaying(bool play)
{
    if (play)
        startPlaying();
    else
        pausePlaying();
}

void OxPlayerControl::stopPlaying()
{
    _wanted = false;
    _watch.stop();
    _retry.stop();
    _connecting = false;
    setReconnecting(false);
    if (_player)
        _player->stop();
    release();
    // A reconnect that waits has nothing open: the window still has to hear the stop.
    report(QMediaPlayer::StoppedState);
    _pauseLabel->hide();
    _spectrumWidget->clearValueList();
    _streamTitle.clear();
    updateNote();
}

qint64 OxPlayerControl::msecsSinceSound() const
{
    return _sinceSound.isValid() ? _sinceSound.elapsed() : std::numeric_limits<qint64>::max();
}

void OxPlayerControl::onDialDeltaChanged(int value)
{
    if (value == _value)
        return;
    _value = std::clamp(value, 0, 99);
    _mixer.run(_volumeCommand.arg(_value).toLocal8Bit());
}

void OxPlayerControl::onSpectrumReady(const OxValVec& spectrum)
{
    if (playerState() != QMediaPlayer::PlayingState || _reconnecting)
        return;
    // Only this opening's own buffers count (see onBufferProbed).
    if (_buffersSeen && std::any_of(spectrum.cbegin(), spectrum.cend(), [](float v) { return v > 0.0f; })) {
        _sinceSound.start();
        if (!_confirmed) {
            _confirmed = true;
            emit soundConfirmed();
        }
    }
    const int bars = _spectrumWidget->numBars();
    if (bars <= 0)
        return;
    const int used = 2 * (spectrum.size() / 4);
    // Fewer values than bars still give one value per bar; a remainder is left out.
    const int perBar = std::max(used / bars, 1);
    QVector<float> sums(bars, 0.0f);
    QVector<int> counts(bars, 0);
    for (int i = 0; i < used; ++i) {
        const int bar = i / perBar;
        if (bar >= bars)
            break;
        ++counts[bar];
        sums[bar] += spectrum.at(i);
    }
    OxValVec averages(bars, 0.0f);
    for (int bar = 0; bar < bars; ++bar)
        if (counts.at(bar) != 0)
            averages[bar] = sums.at(bar) / counts.at(bar);
    _spectrumWidget->onValueListChanged(averages);
}

void OxPlayerControl::onAudioProbed(const QAudioBuffer& audiobuffer)
{
    // The calculator's work storage is its thread's alone: never run it on the caller's.
    QMetaObject::invokeMethod(
        &_fftCalc, [this, audiobuffer] { _fftCalc.onAudioProbed(audiobuffer); }, Qt::QueuedConnection);
}

// Opens _openUrl afresh and plays it. The states the player passes through meanwhile stay here:
// the window hears at most that it plays.
void OxPlayerControl::open()
{
    preparePlayer();
    _opening = true;
    // An empty source takes the pipeline down to NULL; stop() and play() leave a stuck one stuck.
    _player->setMedia(QMediaContent());
    _player->setMedia(QMediaContent(_openUrl));
    _buffersSeen = false;
    _buffersSinceOpen = 0;
    _failed = false;
    _confirmed = false;
    _streamTitle.clear();
    _positionAtOpen = _lastPosition = _player->position();
    _sinceProgress.start();
    _sinceStatus.start();
    _player->play();
    _opening = false;
    if (!_reconnecting && _player->state() == QMediaPlayer::PlayingState)
        report(QMediaPlayer::PlayingState);
    updateNote();
    _watch.start();
    // An error or an empty source may have come from inside play(), before the window has
    // finished switching to this page: the decision waits for the event loop.
    requestReview();
}

void OxPlayerControl::requestReview()
{
    if (_reviewQueued)
        return;
    _reviewQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _reviewQueued = false;
            review();
        },
        Qt::QueuedConnection);
}

void OxPlayerControl::review()
{
    if (!_wanted || _opening || _retry.isActive())
        return;
    const OxPlayWatch::Report now = currentReport();
    // Bars without audio behind them would show sound that is not there.
    if (now.state == QMediaPlayer::PlayingState && now.quietMs >= BarsHoldMilliseconds &&
        _spectrumWidget->values() != OxValVec(_spectrumWidget->values().size(), 0.0f))
        _spectrumWidget->clearValueList();
    if (!_heard && now.live && OxPlayWatch::silent(now) && !_connecting) {
        _connecting = true;
        updateNote();
    }
    switch (OxPlayWatch::decide(now)) {
    case OxPlayWatch::Action::Wait:
        break;
    case OxPlayWatch::Action::Reopen:
        if (_heard && isLive(_openUrl)) {
            reconnectLater();
        } else {
            ++_startReopens;
            open();
        }
        break;
    case OxPlayWatch::Action::GiveUp:
        giveUp();
        break;
    }
}

void OxPlayerControl::reconnectLater()
{
    setReconnecting(true);
    _watch.stop();
    // Let go of the dead or stalled connection now, not after the back end's own timeout.
    _opening = true;
    _player->stop();
    _opening = false;
    release();
    _retry.start(OxPlayWatch::pauseBeforeReopen(_attempt));
    ++_attempt;
}

// A stopped player still holds its source: a file would keep its stick busy ("target is busy" at
// the unmount). Play opens the entry afresh after this.
void OxPlayerControl::release()
{
    if (!_player)
        return;
    _opening = true;
    _player->setMedia(QMediaContent());
    _opening = false;
}

void OxPlayerControl::giveUp()
{
    const bool sounded = _heard;
    _wanted = false;
    _watch.stop();
    _connecting = false;
    if (playerState() != QMediaPlayer::StoppedState) {
        _opening = true;
        _player->stop();
        _opening = false;
    }
    release();
    _streamTitle.clear();
    updateNote();
    // The window hears one stop for its Play, also when it never heard the player play.
    _shownState = QMediaPlayer::StoppedState;
    emit stateChanged(QMediaPlayer::StoppedState);
    if (!sounded)
        emit soundFailed();
}

void OxPlayerControl::report(QMediaPlayer::State state)
{
    if (state == _shownState)
        return;
    _shownState = state;
    emit stateChanged(state);
}

void OxPlayerControl::setReconnecting(bool reconnecting)
{
    if (reconnecting == _reconnecting)
        return;
    _reconnecting = reconnecting;
    if (reconnecting) {
        _streamTitle.clear();
        _spectrumWidget->clearValueList();  // silence shows as silence, not as frozen bars
    }
    updateNote();
}

void OxPlayerControl::updateNote()
{
    QString note = _streamTitle;
    if (_reconnecting)
        note = QStringLiteral("reconnecting…");
    else if (_connecting)
        note = QStringLiteral("connecting…");
    if (note == _note)
        return;
    _note = note;
    emit noteChanged(_note);
}

OxPlayWatch::Report OxPlayerControl::currentReport() const
{
    OxPlayWatch::Report now;
    now.state = playerState();
    now.status = _player ? _player->mediaStatus() : QMediaPlayer::NoMedia;
    now.failed = _failed;
    now.live = isLive(_openUrl);
    now.heard = _heard;
    now.buffersSeen = _buffersSeen;
    now.positionMoved = _lastPosition != _positionAtOpen;
    now.quietMs = int(std::min<qint64>(_sinceProgress.elapsed(), 1 << 30));
    now.settledMs = int(std::min<qint64>(_sinceStatus.elapsed(), 1 << 30));
    now.reopens = _startReopens;
    return now;
}

void OxPlayerControl::onPlayerStateChanged(QMediaPlayer::State state)
{
    if (_opening)
        return;
    if (_wanted && state == QMediaPlayer::StoppedState) {
        // An end or a failure the user did not ask for: reconnect, or let the window hear it.
        requestReview();
        return;
    }
    if (_reconnecting)
        return;
    report(state);
}

void OxPlayerControl::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    if (_opening)
        return;
    _sinceStatus.start();
    if (_wanted && (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia))
        requestReview();
}

void OxPlayerControl::onPlayerError()
{
    _failed = true;
    requestReview();
}

void OxPlayerControl::onBufferProbed()
{
    // Buffers still queued from a connection the page let go of are no sign of life; the probe
    // holds back at most one of them, so two in a row are this opening's own.
    if (!_wanted || _retry.isActive() || ++_buffersSinceOpen < BuffersForSound)
        return;
    _buffersSeen = true;
    _heard = true;
    _startReopens = 0;
    _sinceProgress.start();
    if (_connecting || _reconnecting) {
        _connecting = false;
        _attempt = 0;
        setReconnecting(false);
        updateNote();
    }
}

void OxPlayerControl::onPositionChanged(qint64 position)
{
    if (position == _lastPosition)
        return;
    _lastPosition = position;
    _sinceProgress.start();
}

void OxPlayerControl::onMetaDataChanged()
{
    if (!isLive(_openUrl))
        return;
    const QString title = _player->metaData(QMediaMetaData::Title).toString().trimmed();
    if (title == _streamTitle)
        return;
    _streamTitle = title;
    updateNote();
}
