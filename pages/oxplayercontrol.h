#pragma once

#include "audio/oxfftcalc.h"
#include "framework/oxcontrol.h"
#include "framework/oxdialwidget.h"
#include "ui_oxplayercontrol.h"

#include <QAudioProbe>
#include <QMediaPlayer>
#include <QThread>
#include <QTimer>
#include <QUrl>

// The player page: plays one URL, shows its live spectrum and sets the master volume.
class OxPlayerControl : public OxControl, public OxRangeValue, private Ui_OxPlayerControl
{
    Q_OBJECT
    Q_DISABLE_COPY(OxPlayerControl)

public:
    OxPlayerControl(QWidget* parent, QSettings* settings);
    ~OxPlayerControl() override;

    void setUrl(const QString& url);
    void startPlaying();
    void pausePlaying();
    void togglePlaying(bool play);
    void stopPlaying();

signals:
    void stateChanged(QMediaPlayer::State state);

public slots:
    // value is the absolute master volume level in percent, not a step.
    void onDialDeltaChanged(int value) override;
    void onSpectrumReady(const OxValVec& spectrum);
    void onAudioProbed(const QAudioBuffer& audiobuffer);

private:
    void onPlayerError();
    void reportFailure();
    void onPlayerStateChanged(QMediaPlayer::State state);
    void onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void armStartWatch();
    void onStartWatchTimeout();

    QString _volumeCommand = "/usr/bin/amixer -q sset 'Master' %0% ";
    QUrl _url;
    QAudioProbe _audioProbe;
    QMediaPlayer _player;
    OxFFTCalc _fftCalc;
    QThread _fftThread;
    // A play command whose outcome the window has not heard yet; an error that leaves the
    // player stopped without a state change is then reported as the stopped state.
    bool _outcomePending = false;
    // GStreamer can leave a stream's pipeline paused for good after it prerolled while buffering:
    // the player says it plays, but no audio ever comes. The watch reopens such a start.
    QTimer _startWatch{this};
    bool _audioSinceArmed = false;
    qint64 _positionWhenArmed = 0;
    int _reopens = 0;
    // The window keeps seeing one playing state while the source is reopened.
    bool _reopening = false;
};
