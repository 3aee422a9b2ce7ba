#pragma once

#include "app/oxurl.h"

#include <QDateTime>
#include <QList>
#include <QMediaPlayer>
#include <QObject>
#include <QTimer>

class OxPlayerControl;
class QSettings;

// Rings the alarm until someone hears it: plays the current entry and, when the player page
// reports no real sound in time, goes on to other stations, a song and at last a tone of its own.
// Also raises the wake volume, snoozes and stops a ring nobody stops.
class OxAlarmRinger : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(OxAlarmRinger)

public:
    enum class State
    {
        Idle,
        Ringing,
        Snoozed
    };

    // Settings keys of the wake-up, with their defaults.
    static constexpr int DefaultSnoozeMinutes = 9;
    static constexpr int DefaultAutoStopMinutes = 60;
    static constexpr int DefaultWakeVolume = 20;
    static constexpr int DefaultTargetVolume = 60;
    static constexpr int DefaultRiseSeconds = 60;
    // Stations of the list tried after the current entry.
    static constexpr int FallbackStations = 3;
    // Wait for real sound from an entry, and the longest silence of an entry that rang.
    static constexpr int SoundTimeoutMilliseconds = 10000;
    // Lead of the check before the ring time, and how long a connection may take.
    static constexpr int PreflightLeadSeconds = 120;
    static constexpr int PreflightTimeoutMilliseconds = 5000;

    OxAlarmRinger(OxPlayerControl* player, QSettings* settings);
    ~OxAlarmRinger() override;

    State state() const { return _state; }
    bool isRinging() const { return _state == State::Ringing; }
    bool isRising() const { return _rising; }
    // What plays now for the alarm, and where the chain stands.
    const OxUrl& ringingEntry() const { return _ringing; }
    const QList<OxUrl>& chain() const { return _chain; }
    // The wall time the snooze rings again at, as the clock stands now; invalid unless snoozed.
    QDateTime snoozedUntil() const;

    // The chain for a ring of `current`: the entry itself (left out when its check failed), the
    // next stations of the station list, the first song of the songs folder, the tone.
    QList<OxUrl> fallbackChain(const OxUrl& current, bool currentUsable) const;
    // The station list the user sees: the station file, else the built-in list.
    QList<OxUrl> stationEntries() const;
    // The first MP3 of the songs folder, or an empty entry.
    OxUrl firstSong() const;
    // The built-in alarm tone, written on first use; an empty entry when it cannot be written.
    static OxUrl toneEntry();
    static QByteArray toneWav();

    // Result of the last check, for the entry it checked.
    bool preflightDone(const QString& url) const { return _preflightUrl == url && _preflightFinished; }
    bool preflightPassed() const { return _preflightPassed; }

    // Settings read at each ring.
    int snoozeMinutes() const;
    int autoStopMinutes() const;
    int wakeVolume() const;
    int targetVolume() const;
    int riseSeconds() const;

public slots:
    // Checks that `entry` can be opened: a file exists, a stream's host resolves and accepts a
    // connection. Only remembers the answer.
    void preflight(const OxUrl& entry);
    void ring(const OxUrl& current);
    void snooze();
    // Stop for the day: no snooze ring follows. Emits nothing.
    void stop();
    // The user set the volume: the rise ends where it stands.
    void endRise();
    // Once a second while ringing or snoozed: rise, auto-stop, snooze end, silence.
    void onTick();

signals:
    // The window plays this entry on the player page and shows its title.
    void playEntry(const OxUrl& entry);
    // The window sets the master volume and the volume bar to this level.
    void volumeRequested(int level);
    void stateChanged(OxAlarmRinger::State state);
    // The ring ended by snooze or auto-stop: the window runs its Stop sequence.
    void silenced();

private:
    void setState(State state);
    void playNext();
    void playIndex(int index);
    void onPlayerState(QMediaPlayer::State state);
    void onSoundConfirmed();
    void onSoundTimeout();
    void raiseVolume(qint64 now);
    int settingsInt(const char* key, int fallback, int from, int to) const;

    OxPlayerControl* _player;
    QSettings* _settings;
    State _state = State::Idle;
    OxUrl _current;  // the entry the alarm was set to ring
    QList<OxUrl> _chain;
    int _index = -1;
    OxUrl _ringing;
    bool _confirmed = false;
    bool _switching = false;
    bool _rising = false;
    int _lastLevel = -1;
    // Snooze, rise and auto-stop are durations, on the monotonic clock: a wall clock set forward
    // or back (a time server, daylight saving, the user) neither shortens nor stretches them.
    qint64 _ringStartMs = 0;
    qint64 _snoozeEndMs = 0;
    // Counts the openings, so that a late report of one opening is not taken for the next.
    int _opening = 0;
    QTimer _soundTimer;
    QTimer _tick;
    QString _preflightUrl;
    bool _preflightFinished = false;
    bool _preflightPassed = true;
    int _preflightRun = 0;
};
