/*
 * Drives an alarm ring as a small state machine. ring() builds a chain of entries and opens the
 * first through the playEntry signal; a player stop, the sound timer or the tick then moves on
 * through playNext() and playIndex(), until an entry sounds or the chain runs out. The one-second
 * tick also ends a snooze, enforces the auto-stop and raises the volume, all measured on the
 * monotonic clock. State changes come before the silenced signal, so that the stop it causes in
 * the player is not taken for a failed entry. The preflight check runs beforehand and decides
 * whether ring() puts the current entry into the chain.
 */
#include "pages/oxalarmringer.h"

#include "app/oxsystem.h"
#include "app/readresource.h"
#include "pages/oxplayercontrol.h"
#include "pages/oxsendercontrol.h"
#include "pages/oxsongscontrol.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {
const QString BuiltInStationList = QStringLiteral(":/data/tonvik.senderlist.csv");
const QString ToneTitle = QStringLiteral("Alarm tone");
constexpr int TickMilliseconds = 1000;

// "file:" and a path, as the list pages write it, or a file URL written out.
bool isLocalFile(const QString& url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    // A bare path such as "/music/a.mp3" has no scheme and counts as local. So does an empty url,
    // which is why preflight() sorts that out first.
    return url.startsWith(QLatin1String("file:")) || parsed.scheme().isEmpty();
}

QString localPath(const QString& url)
{
    if (url.startsWith(QLatin1String("file://")))
        return QUrl(url).toLocalFile();
    if (url.startsWith(QLatin1String("file:")))
        return url.mid(5);
    return url;
}
}  // namespace

OxAlarmRinger::OxAlarmRinger(OxPlayerControl* player, QSettings* settings)
    : _player(player), _settings(settings)
{
    _soundTimer.setSingleShot(true);
    _soundTimer.setTimerType(Qt::PreciseTimer);
    _soundTimer.setInterval(SoundTimeoutMilliseconds);
    connect(&_soundTimer, &QTimer::timeout, this, &OxAlarmRinger::onSoundTimeout);
    _tick.setTimerType(Qt::PreciseTimer);
    _tick.setInterval(TickMilliseconds);
    connect(&_tick, &QTimer::timeout, this, &OxAlarmRinger::onTick);
    connect(_player, &OxPlayerControl::stateChanged, this, &OxAlarmRinger::onPlayerState);
    connect(_player, &OxPlayerControl::soundConfirmed, this, &OxAlarmRinger::onSoundConfirmed);
}

OxAlarmRinger::~OxAlarmRinger() = default;

int OxAlarmRinger::settingsInt(const char* key, int fallback, int from, int to) const
{
    bool ok = false;
    const int value = _settings->value(QLatin1String(key), fallback).toInt(&ok);
    // A number out of range is pulled to the nearest limit, while text that is no number gives the
    // default: for the snooze, "90" becomes 60 and "abc" becomes 9.
    return ok ? std::clamp(value, from, to) : fallback;
}

int OxAlarmRinger::snoozeMinutes() const
{
    return settingsInt("AlarmSnoozeMinutes", DefaultSnoozeMinutes, 1, 60);
}

int OxAlarmRinger::autoStopMinutes() const
{
    return settingsInt("AlarmAutoStopMinutes", DefaultAutoStopMinutes, 1, 180);
}

int OxAlarmRinger::wakeVolume() const
{
    return settingsInt("AlarmWakeVolume", DefaultWakeVolume, 0, 99);
}

int OxAlarmRinger::targetVolume() const
{
    return settingsInt("AlarmTargetVolume", DefaultTargetVolume, 0, 99);
}

int OxAlarmRinger::riseSeconds() const
{
    return settingsInt("AlarmRiseSeconds", DefaultRiseSeconds, 0, 600);
}

QList<OxUrl> OxAlarmRinger::stationEntries() const
{
    // Empty when none is named or it cannot be read.
    const QString text =
        OxSenderControl::readStationFile(_settings->value(QStringLiteral("SenderFile")).toString());
    // No list of the user's own: the built-in one it would be seeded with.
    QList<OxUrl> stations = OxSenderControl::parseStations(text);
    if (stations.isEmpty())
        stations = OxSenderControl::parseStations(readResource(BuiltInStationList));
    // A line such as "name;" parses to an entry without a url, which would use up one of the few
    // station places in the chain.
    stations.erase(std::remove_if(stations.begin(), stations.end(),
                                  [](const OxUrl& station) { return station.url.isEmpty(); }),
                   stations.end());
    return stations;
}

OxUrl OxAlarmRinger::firstSong() const
{
    const QString path = _settings->value(QStringLiteral("SongsPath")).toString();
    if (path.isEmpty())
        return OxUrl();
    const QList<OxUrl> songs = OxSongsControl::songEntries(path);
    // QFileInfo reports size 0 for a missing file as well, so this passes over both missing and
    // empty songs.
    for (const OxUrl& song : songs)
        if (QFileInfo(localPath(song.url)).size() > 0)
            return song;
    return OxUrl();
}

QByteArray OxAlarmRinger::toneWav()
{
    // Three rising beeps and a rest, twice: 4 s of 16-bit mono at 22.05 kHz.
    constexpr int rate = 22050;
    constexpr double beep = 0.18, gap = 0.07, rest = 0.8;
    const double pitches[3] = {880.0, 988.0, 1175.0};
    QVector<qint16> samples;
    for (int round = 0; round < 2; ++round) {
        for (double pitch : pitches) {
            const int n = int(beep * rate);
            for (int i = 0; i < n; ++i) {
                // Soft edges: a click at each end would be harsh in a quiet bedroom.
                const double edge = std::min({1.0, i / 200.0, (n - i) / 200.0});
                // The ramp of 200 samples lasts about 9 ms. The factor 0.7 keeps the peak near
                // 22937, well inside the range of qint16.
                samples.append(
                    qint16(std::lround(0.7 * edge * 32767.0 * std::sin(2.0 * M_PI * pitch * i / rate))));
            }
            samples.append(QVector<qint16>(int(gap * rate), 0));
        }
        samples.append(QVector<qint16>(int(rest * rate), 0));
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // WAV numbers are little-endian, but QDataStream writes big-endian by default. The tags go
    // through writeRawData because the stream operator would put a length before them.
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = quint32(samples.size()) * 2;
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // Format chunk: 16 bytes long, PCM, one channel, sample rate, bytes per second, bytes per
    // frame, bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (qint16 sample : qAsConst(samples))
        out << sample;
    return bytes;
}

OxUrl OxAlarmRinger::toneEntry()
{
    const QByteArray wav = toneWav();
    const QStringList folders = {QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
                                 QDir::tempPath()};
    for (const QString& folder : folders) {
        if (folder.isEmpty() || !QDir().mkpath(folder))
            continue;
        const QString path = folder + QStringLiteral("/tonvik-alarm-tone.wav");
        QFile existing(path);
        // The whole content is compared, so a cut-off or different file of this name is written
        // anew instead of being played.
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == wav)
            return OxUrl(ToneTitle, QUrl::fromLocalFile(path).toString());
        existing.close();
        // QSaveFile puts the file in place only on commit, so a failed write leaves no half tone
        // behind. The next folder is tried then.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size() && file.commit())
            return OxUrl(ToneTitle, QUrl::fromLocalFile(path).toString());
    }
    return OxUrl();
}

QList<OxUrl> OxAlarmRinger::fallbackChain(const OxUrl& current, bool currentUsable) const
{
    QList<OxUrl> chain;
    if (currentUsable && !current.url.isEmpty())
        chain.append(current);
    const QList<OxUrl> stations = stationEntries();
    int start = 0;
    // The search goes on from the station after the current one and wraps round: with the current
    // one at index 4 of 6, the candidates are 5, 0 and 1. An entry that is not in the list leaves
    // the start at 0.
    for (int i = 0; i < stations.size(); ++i)
        if (stations.at(i).url == current.url)
            start = i + 1;
    for (int i = 0, taken = 0; i < stations.size() && taken < FallbackStations; ++i) {
        const OxUrl& station = stations.at((start + i) % stations.size());
        // Skipped without counting as taken. This also keeps a current entry that failed its check
        // from coming back in through the station list.
        if (station.url == current.url)
            continue;
        chain.append(station);
        ++taken;
    }
    const OxUrl song = firstSong();
    if (!song.url.isEmpty())
        chain.append(song);
    const OxUrl tone = toneEntry();
    if (!tone.url.isEmpty())
        chain.append(tone);
    return chain;
}

void OxAlarmRinger::preflight(const OxUrl& entry)
{
    // Each check gets its own number, so a late answer from an earlier socket cannot overwrite the
    // result for a newer entry.
    const int run = ++_preflightRun;
    _preflightUrl = entry.url;
    _preflightFinished = false;
    _preflightPassed = true;  // until shown otherwise
    const auto finish = [this, run](bool passed) {
        if (run != _preflightRun)
            return;
        _preflightFinished = true;
        _preflightPassed = passed;
    };
    if (entry.url.isEmpty()) {
        finish(false);
        return;
    }
    if (isLocalFile(entry.url)) {
        const QFileInfo file(localPath(entry.url));
        finish(file.isFile() && file.isReadable() && file.size() > 0);
        return;
    }
    const QUrl url(entry.url, QUrl::TolerantMode);
    if (url.host().isEmpty()) {
        finish(false);
        return;
    }
    auto* socket = new QTcpSocket(this);
    QPointer<QTcpSocket> guard(socket);
    // Connection, error and timeout all end here, and the first one wins. Signals are cut before
    // abort() so that closing the socket reports nothing further, and deletion is deferred because
    // this may run inside the socket's own signal.
    const auto done = [socket, finish](bool passed) {
        if (socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        finish(passed);
    };
    connect(socket, &QTcpSocket::connected, this, [done] { done(true); });
    connect(socket, &QTcpSocket::errorOccurred, this, [done] { done(false); });
    // The timer can outlive the socket, which is deleted after an earlier answer; the guard is
    // null then and the raw pointer in done stays untouched.
    QTimer::singleShot(PreflightTimeoutMilliseconds, this, [guard, done] {
        if (guard)
            done(false);
    });
    socket->connectToHost(url.host(), quint16(url.port(url.scheme() == QLatin1String("https") ? 443 : 80)));
}

void OxAlarmRinger::ring(const OxUrl& current)
{
    _current = current;
    // A check that is unfinished or was made for another url counts as no objection: only a
    // completed failure for this entry leaves it out.
    const bool usable = !preflightDone(current.url) || preflightPassed();
    _chain = fallbackChain(current, usable);
    _ringStartMs = OxSystem::monotonicMsecs();
    _rising = true;
    _lastLevel = -1;
    // Must come before playNext(), since playIndex() does nothing outside Ringing. The volume is
    // set before the first entry opens, so that it does not start at the previous level.
    setState(State::Ringing);
    _tick.start();
    raiseVolume(_ringStartMs);
    _index = -1;
    playNext();
}

void OxAlarmRinger::playNext()
{
    playIndex(_index + 1);
}

void OxAlarmRinger::playIndex(int index)
{
    if (_state != State::Ringing)
        return;
    if (index >= _chain.size()) {
        // Nothing could sound, not even the tone: the audio output itself is gone.
        stop();
        emit silenced();
        return;
    }
    _index = index;
    // Outdates any replay or switch that onPlayerState() has queued for the previous opening.
    ++_opening;
    _ringing = _chain.at(index);
    _confirmed = false;
    _soundTimer.start();
    // The switch stops what played before; that stop is not this entry's failure.
    _switching = true;
    emit playEntry(_ringing);
    _switching = false;
}

void OxAlarmRinger::onPlayerState(QMediaPlayer::State state)
{
    if (_state != State::Ringing || state != QMediaPlayer::StoppedState || _switching)
        return;
    // A file that rang plays again; a station that dropped or never sounded gives way to the next.
    const bool again = _confirmed && isLocalFile(_ringing.url);
    const int index = again ? _index : _index + 1;
    // If the sound timeout opens another entry before the queued call runs, the count has moved
    // from, say, 3 to 4 and the call is dropped, so no entry is skipped.
    const int opening = _opening;
    // Not from inside the player's own report.
    QTimer::singleShot(0, this, [this, index, opening] {
        if (_opening == opening)
            playIndex(index);
    });
}

void OxAlarmRinger::onSoundConfirmed()
{
    if (_state != State::Ringing)
        return;
    _confirmed = true;
    _soundTimer.stop();
}

void OxAlarmRinger::onSoundTimeout()
{
    if (_state == State::Ringing && !_confirmed)
        playNext();
}

QDateTime OxAlarmRinger::snoozedUntil() const
{
    if (_state != State::Snoozed)
        return QDateTime();
    // The remaining time is added to the wall clock as it is now: with 5 minutes left, 07:04 gives
    // 07:09, and after the clock is set to 08:04 it gives 08:09.
    return OxSystem::currentDateTime().addMSecs(_snoozeEndMs - OxSystem::monotonicMsecs());
}

void OxAlarmRinger::snooze()
{
    if (_state != State::Ringing)
        return;
    // The tick keeps running, because onTick() is what ends the snooze; _current stays as well,
    // for the ring that follows.
    _soundTimer.stop();
    _snoozeEndMs = OxSystem::monotonicMsecs() + qint64(snoozeMinutes()) * 60000;
    _rising = false;
    setState(State::Snoozed);
    emit silenced();
}

void OxAlarmRinger::stop()
{
    // Does not silence the player itself: callers in this class emit silenced afterwards.
    _soundTimer.stop();
    _tick.stop();
    _rising = false;
    _chain.clear();
    _index = -1;
    _ringing = OxUrl();
    setState(State::Idle);
}

void OxAlarmRinger::endRise()
{
    _rising = false;
}

void OxAlarmRinger::onTick()
{
    const qint64 now = OxSystem::monotonicMsecs();
    if (_state == State::Snoozed) {
        // Starts a full new ring: the chain is rebuilt, and the volume rise and the auto-stop time
        // begin again.
        if (now >= _snoozeEndMs)
            ring(_current);
        return;
    }
    if (_state != State::Ringing) {
        _tick.stop();
        return;
    }
    if (now - _ringStartMs >= qint64(autoStopMinutes()) * 60000) {
        stop();
        emit silenced();
        return;
    }
    raiseVolume(now);
    // A stall or silence after the entry rang: the next one.
    if (_confirmed && _player->msecsSinceSound() > SoundTimeoutMilliseconds)
        playNext();
}

void OxAlarmRinger::raiseVolume(qint64 now)
{
    if (!_rising)
        return;
    const int from = wakeVolume();
    const int to = targetVolume();
    const qint64 span = qint64(riseSeconds()) * 1000;
    const qint64 elapsed = std::max<qint64>(0, now - _ringStartMs);
    int level = to;
    // From 20 to 60 over 60 s, 15 s in gives 20 + 40 * 15 / 60 = 30. A rise time of 0 goes
    // straight to the target and never reaches the division.
    if (elapsed < span)
        level = from + int(std::lround(double(to - from) * elapsed / span));
    else
        _rising = false;
    // Signals only a changed level; ring() resets the last one to -1 so that its first level is
    // sent in any case.
    if (level != _lastLevel) {
        _lastLevel = level;
        emit volumeRequested(level);
    }
}

void OxAlarmRinger::setState(State state)
{
    if (state == _state)
        return;
    _state = state;
    emit stateChanged(state);
}
