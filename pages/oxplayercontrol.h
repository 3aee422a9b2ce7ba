#pragma once

#include "audio/oxfftcalc.h"
#include "framework/oxcontrol.h"
#include "framework/oxdialwidget.h"
#include "ui_oxplayercontrol.h"

#include <QAudioProbe>
#include <QMediaPlayer>
#include <QThread>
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

    QString _volumeCommand = "/usr/bin/amixer -q sset 'Master' %0% ";
    QUrl _url;
    QAudioProbe _audioProbe;
    QMediaPlayer _player;
    OxFFTCalc _fftCalc;
    QThread _fftThread;
    // A play command whose outcome the window has not heard yet; an error that leaves the
    // player stopped without a state change is then reported as the stopped state.
    bool _outcomePending = false;
};
