#include "pages/oxplayercontrol.h"

#include "app/oxsystem.h"

#include <QMediaContent>

#include <algorithm>

OxPlayerControl::OxPlayerControl(QWidget* parent, QSettings* settings) : OxControl(parent, settings)
{
    setRange(0, 99);
    _value = 0;
    setupUi(this);
    _pauseLabel->hide();
    setAcceptDial(false);

    _audioProbe.setSource(&_player);
    _player.setVolume(100);
    connect(&_player, &QMediaPlayer::stateChanged, this, [this](QMediaPlayer::State state) {
        _outcomePending = false;
        emit stateChanged(state);
    });
    connect(&_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            &OxPlayerControl::onPlayerError);

    _fftCalc.moveToThread(&_fftThread);
    oxRegisterValVec();
    connect(&_audioProbe, SIGNAL(audioBufferProbed(QAudioBuffer)), &_fftCalc,
            SLOT(onAudioProbed(QAudioBuffer)));
    connect(&_fftCalc, SIGNAL(spectrumReady(OxValVec)), this, SLOT(onSpectrumReady(OxValVec)));
    _fftThread.start();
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
    _player.play();
    // Nothing to open (an empty url) fails without even an error.
    if (_player.mediaStatus() == QMediaPlayer::NoMedia)
        QMetaObject::invokeMethod(this, &OxPlayerControl::reportFailure, Qt::QueuedConnection);
}

void OxPlayerControl::pausePlaying()
{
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
    emit stateChanged(QMediaPlayer::StoppedState);
}
