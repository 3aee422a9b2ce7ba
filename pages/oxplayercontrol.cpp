#include "pages/oxplayercontrol.h"

#include "app/oxsystem.h"

#include <QMediaContent>

#include <algorithm>

namespace {
// Long enough for a slow start on a busy board, short enough for an alarm.
constexpr int StartWatchMilliseconds = 4000;
constexpr int MaxReopens = 3;
}  // namespace

OxPlayerControl::OxPlayerControl(QWidget* parent, QSettings* settings) : OxControl(parent, settings)
{
    setRange(0, 99);
    _value = 0;
    setupUi(this);
    _pauseLabel->hide();
    setAcceptDial(false);

    _audioProbe.setSource(&_player);
    _player.setVolume(100);
    connect(&_player, &QMediaPlayer::stateChanged, this, &OxPlayerControl::onPlayerStateChanged);
    connect(&_player, &QMediaPlayer::mediaStatusChanged, this, &OxPlayerControl::onMediaStatusChanged);
    connect(&_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            &OxPlayerControl::onPlayerError);

    _fftCalc.moveToThread(&_fftThread);
    oxRegisterValVec();
    connect(&_audioProbe, SIGNAL(audioBufferProbed(QAudioBuffer)), &_fftCalc,
            SLOT(onAudioProbed(QAudioBuffer)));
    connect(&_fftCalc, SIGNAL(spectrumReady(OxValVec)), this, SLOT(onSpectrumReady(OxValVec)));
    _fftThread.start();

    // The probe's buffers arrive queued from the streaming thread.
    connect(&_audioProbe, &QAudioProbe::audioBufferProbed, this, [this] { _audioSinceArmed = true; });
    _startWatch.setObjectName("_startWatch");
    _startWatch.setSingleShot(true);
    _startWatch.setInterval(StartWatchMilliseconds);
    connect(&_startWatch, &QTimer::timeout, this, &OxPlayerControl::onStartWatchTimeout);
}

OxPlayerControl::~OxPlayerControl()
{
    _fftThread.quit();
    _fftThread.wait();
}

void OxPlayerControl::setUrl(const QString& url)
{
    _url = QUrl(url, QUrl::TolerantMode);
    _player.setMedia(QMediaContent(_url));
}

void OxPlayerControl::startPlaying()
{
    _pauseLabel->hide();
    _outcomePending = true;
    _reopening = false;
    _reopens = 0;
    _player.play();
    armStartWatch();
    // Nothing to open (an empty url) fails without even an error.
    if (_player.mediaStatus() == QMediaPlayer::NoMedia)
        QMetaObject::invokeMethod(this, &OxPlayerControl::reportFailure, Qt::QueuedConnection);
}

void OxPlayerControl::pausePlaying()
{
    _reopening = false;
    _startWatch.stop();
    _player.pause();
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
    _outcomePending = false;
    _reopening = false;
    _startWatch.stop();
    _player.stop();
    _pauseLabel->hide();
    _spectrumWidget->clearValueList();
}

void OxPlayerControl::onDialDeltaChanged(int value)
{
    if (value == _value)
        return;
    _value = std::clamp(value, 0, 99);
    OxSystem::runShellCommand(_volumeCommand.arg(_value).toLocal8Bit());
}

void OxPlayerControl::onSpectrumReady(const OxValVec& spectrum)
{
    if (_player.state() != QMediaPlayer::PlayingState)
        return;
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
    _fftCalc.onAudioProbed(audiobuffer);
}

void OxPlayerControl::onPlayerError()
{
    // A source that cannot be opened at all leaves the player stopped without a state change, so
    // the window would stay on a silent page. The report waits for the event loop: the error can
    // come from inside play(), before the window has finished switching to this page.
    if (_outcomePending && _player.state() == QMediaPlayer::StoppedState)
        QMetaObject::invokeMethod(this, &OxPlayerControl::reportFailure, Qt::QueuedConnection);
}

void OxPlayerControl::reportFailure()
{
    if (!_outcomePending || _player.state() != QMediaPlayer::StoppedState)
        return;
    _outcomePending = false;
    _reopening = false;
    emit stateChanged(QMediaPlayer::StoppedState);
}

void OxPlayerControl::onPlayerStateChanged(QMediaPlayer::State state)
{
    if (state != QMediaPlayer::PlayingState)
        _startWatch.stop();
    if (_reopening) {
        // The window already sees this source playing; a failed reopen reports itself as an error.
        if (state == QMediaPlayer::PlayingState) {
            _reopening = false;
            _outcomePending = false;
        }
        return;
    }
    _outcomePending = false;
    emit stateChanged(state);
}

void OxPlayerControl::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    // Buffering done is where a stream's pipeline is set playing again: the hang starts there.
    if (_player.state() == QMediaPlayer::PlayingState &&
        (status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::LoadedMedia))
        armStartWatch();
}

void OxPlayerControl::armStartWatch()
{
    _audioSinceArmed = false;
    _positionWhenArmed = _player.position();
    _startWatch.start();
}

void OxPlayerControl::onStartWatchTimeout()
{
    const QMediaPlayer::MediaStatus status = _player.mediaStatus();
    // A stalled or buffering stream is waiting for data, not stuck; its next buffered state
    // arms the watch again.
    if (_player.state() != QMediaPlayer::PlayingState || _audioSinceArmed ||
        _player.position() != _positionWhenArmed ||
        (status != QMediaPlayer::BufferedMedia && status != QMediaPlayer::LoadedMedia))
        return;
    if (_reopens >= MaxReopens) {
        // Give up as for a source that cannot be opened: the window hears one stopped state.
        _reopening = false;
        _outcomePending = true;
        _player.stop();
        QMetaObject::invokeMethod(this, &OxPlayerControl::reportFailure, Qt::QueuedConnection);
        return;
    }
    ++_reopens;
    // An empty source takes the pipeline down to NULL; stop() and play() leave a stuck one stuck.
    _reopening = true;
    _outcomePending = true;
    _player.setMedia(QMediaContent());
    _player.setMedia(QMediaContent(_url));
    _player.play();
    if (_player.state() == QMediaPlayer::PlayingState) {
        _reopening = false;
        _outcomePending = false;
    }
    armStartWatch();
}
