#pragma once

#include "app/oxmixer.h"
#include "audio/oxfftcalc.h"
#include "framework/oxcontrol.h"
#include "framework/oxdialwidget.h"
#include "pages/oxplaywatch.h"
#include "ui_oxplayercontrol.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QMediaPlayer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

class QAudioProbe;

// The player page: plays one URL, shows its live spectrum and sets the master volume. A live
// stream that drops or goes silent is reconnected until Stop or another entry is played.
class OxPlayerControl : public OxControl, public OxRangeValue, private Ui_OxPlayerControl
{
    Q_OBJECT
    Q_DISABLE_COPY(OxPlayerControl)

public:
    OxPlayerControl(QWidget* parent, QSettings* settings);
    ~OxPlayerControl() override;

    // Only remembered: the player takes the entry when playing starts.
    void setUrl(const QString& url);
    void startPlaying();
    void pausePlaying();
    void togglePlaying(bool play);
    void stopPlaying();
    // Time since the last probed buffer with sound in it; very long before the first one.
    qint64 msecsSinceSound() const;
    // Makes the media player and its probe, if they are not there yet. Bringing up GStreamer
    // takes longer than the rest of the window's start: the window calls preparePlayerSoon once
    // its first frame is out, and whatever plays before that makes them itself.
    void preparePlayer();
    // Starts GStreamer on a pool thread, then makes the media player on this one.
    void preparePlayerSoon();
    bool hasMediaPlayer() const { return bool(_player); }

    // What the title bar shows after the entry's title: the stream's own title, "reconnecting…"
    // or "connecting…", or nothing.
    QString note() const { return _note; }
    bool isReconnecting() const { return _reconnecting; }

signals:
    void stateChanged(QMediaPlayer::State state);
    void noteChanged(const QString& note);
    // Once per opening of the entry: a probed buffer whose spectrum is not all zero.
    void soundConfirmed();
    // The page stopped by itself without any sound since Play: the entry cannot be played (a wrong
    // address, a file that is no audio, a start stuck after its reopens). stateChanged reports the
    // stop as well.
    void soundFailed();

public slots:
    // value is the absolute master volume level in percent, not a step.
    void onDialDeltaChanged(int value) override;
    void onSpectrumReady(const OxValVec& spectrum);
    // Hands the buffer to the analysis on its own thread; its spectrum arrives queued.
    void onAudioProbed(const QAudioBuffer& audiobuffer);

private:
    QMediaPlayer::State playerState() const;
    void open();
    void review();
    void requestReview();
    void reconnectLater();
    void release();
    void giveUp();
    void report(QMediaPlayer::State state);
    void setReconnecting(bool reconnecting);
    void updateNote();
    OxPlayWatch::Report currentReport() const;
    void onPlayerStateChanged(QMediaPlayer::State state);
    void onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void onPlayerError();
    void onBufferProbed();
    void onPositionChanged(qint64 position);
    void onMetaDataChanged();

    QString _volumeCommand = "/usr/bin/amixer -q sset 'Master' %0% ";
    OxMixer _mixer;  // runs _volumeCommand off the GUI thread
    QUrl _url;
    std::unique_ptr<QAudioProbe> _audioProbe;
    std::unique_ptr<QMediaPlayer> _player;  // null until preparePlayer()
    QFutureWatcher<void> _mediaStart;
    OxFFTCalc _fftCalc;
    QThread _fftThread;

    QUrl _openUrl;  // what the player holds; the entry a reconnect opens again
    // The state the window has heard: a reconnect or a switch of entries stays out of its sight.
    QMediaPlayer::State _shownState = QMediaPlayer::StoppedState;
    bool _wanted = false;        // the user asked for playing
    bool _opening = false;       // the player's states while the page opens a source are its own
    bool _reconnecting = false;  // a live stream that played waits for its sound to come back
    bool _connecting = false;    // a first start is silent for longer than it should be
    bool _heard = false;         // audio since the user's Play
    bool _buffersSeen = false;   // audio since this opening
    bool _failed = false;        // an error since this opening
    bool _confirmed = false;     // soundConfirmed() emitted for this opening
    bool _reviewQueued = false;
    int _buffersSinceOpen = 0;
    qint64 _positionAtOpen = 0;
    qint64 _lastPosition = 0;
    int _startReopens = 0;
    int _attempt = 0;  // reconnects since the sound was last heard
    QElapsedTimer _sinceProgress;
    QElapsedTimer _sinceStatus;
    QElapsedTimer _sinceSound;  // the last spectrum with sound in it since Play
    QString _streamTitle;
    QString _note;
    // Reviews the playback while it should play; the retry is the pause before a reconnect.
    QTimer _watch;
    QTimer _retry;
};
