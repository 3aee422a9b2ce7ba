// How fast the radio gets over a station that misbehaves, with the test radio server on loopback
// and the real player through GStreamer: from a dropped connection to sound again (the station
// back at once), and from a stalled station to the title bar saying so.

#include "app/tonvik.h"
#include "bench/benchmain.h"
#include "pages/oxplayercontrol.h"
#include "support/audiofixtures.h"
#include "support/httpstreamserver.h"
#include "support/shellrecorder.h"
#include "widgets/oxspectrumwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMediaContent>
#include <QMediaPlayer>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {
constexpr int TimeoutMilliseconds = 60000;

bool waitFor(const std::function<bool()>& done, int timeout = TimeoutMilliseconds)
{
    QElapsedTimer since;
    since.start();
    while (!done()) {
        if (since.elapsed() > timeout)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The window playing the test station, sound confirmed.
class Radio
{
public:
    explicit Radio(const QByteArray& mp3) : _server(mp3)
    {
        _server.listen();
        QSettings().clear();  // no entry of an earlier run comes back
        QSettings().setValue("DefaultSender", "Bench Radio;" + _server.url().toString());
        _window = std::make_unique<Tonvik>();
        _player = qobject_cast<OxPlayerControl*>(_window->control(Tonvik::Player));
        _title = _window->findChild<QLabel*>("_currentTitle");
        _spectrum = _player->findChild<OxSpectrumWidget*>("_spectrumWidget");
        QObject::connect(_player, &OxPlayerControl::soundConfirmed, [this] { ++_sounds; });
    }

    bool play()
    {
        const int before = _sounds;
        _window->onChangeState(Tonvik::Player);
        return waitFor([&] { return _sounds > before; });
    }

    HttpStreamServer& server() { return _server; }
    OxPlayerControl* player() const { return _player; }
    OxValVec bars() const { return _spectrum->values(); }
    int sounds() const { return _sounds; }
    QString title() const { return _title->text(); }

private:
    HttpStreamServer _server;
    std::unique_ptr<Tonvik> _window;
    OxPlayerControl* _player = nullptr;
    QLabel* _title = nullptr;
    OxSpectrumWidget* _spectrum = nullptr;
    int _sounds = 0;
};

// A number from /proc/self/status, such as "Threads:" or "VmRSS:" (in kB).
double procStatus(const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
    return -1;
}

QByteArray toneMp3()
{
    static QByteArray mp3;
    static QTemporaryDir dir;
    if (mp3.isEmpty()) {
        AudioFixtures::writeWav(dir.filePath("tone.wav"), 1000.0, 5.0);
        AudioFixtures::encodeMp3(dir.filePath("tone.wav"), dir.filePath("tone.mp3"), &mp3);
    }
    return mp3;
}

// Two figures: from the drop to sound from the new connection, which includes the audio the
// player still holds (the station's 64 KiB burst keeps it about four seconds ahead), and the gap
// the listener hears, from the last spectrum of the old connection to the first of the new one.
void BM_DropToSound(benchmark::State& state)
{
    Radio radio(toneMp3());
    if (!radio.play()) {
        state.SkipWithError("the station never sounded");
        return;
    }
    double gaps = 0.0;
    for (auto _ : state) {
        const int before = radio.sounds();
        QElapsedTimer since;
        since.start();
        QElapsedTimer lastSound;
        lastSound.start();
        OxValVec last = radio.bars();
        qint64 gapStart = -1;
        radio.server().dropConnections();
        const bool back = waitFor([&] {
            if (radio.sounds() > before)
                return true;
            if (gapStart < 0 && radio.player()->isReconnecting())
                gapStart = since.elapsed() - lastSound.elapsed();
            const OxValVec bars = radio.bars();
            if (gapStart < 0 && bars != last) {
                last = bars;
                lastSound.start();
            }
            return false;
        });
        if (!back || gapStart < 0) {
            state.SkipWithError("no sound after the drop");
            return;
        }
        state.SetIterationTime(since.elapsed() / 1000.0);
        gaps += (since.elapsed() - gapStart) / 1000.0;
        waitFor([] { return false; }, 1000);  // plays for a moment before the next drop
    }
    state.counters["silent_gap_s"] = benchmark::Counter(gaps, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DropToSound)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Includes the audio the player still holds when the station stalls (the station's 64 KiB burst
// keeps it about four seconds ahead) and the silence bound after it.
void BM_StallToTitle(benchmark::State& state)
{
    Radio radio(toneMp3());
    if (!radio.play()) {
        state.SkipWithError("the station never sounded");
        return;
    }
    const QString saying = QStringLiteral("Bench Radio – reconnecting…");
    for (auto _ : state) {
        QElapsedTimer since;
        since.start();
        radio.server().setStalled(true);
        if (!waitFor([&] { return radio.title() == saying; })) {
            state.SkipWithError("the title bar never said so");
            return;
        }
        state.SetIterationTime(since.elapsed() / 1000.0);
        const int before = radio.sounds();
        radio.server().setStalled(false);
        if (!waitFor([&] { return radio.sounds() > before; })) {
            state.SkipWithError("no sound after the stall");
            return;
        }
        waitFor([] { return false; }, 1000);
    }
}
BENCHMARK(BM_StallToTitle)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window beside a station on loopback, as at start: nothing is opened before Play. With
// opened = 1 a player is also handed the station, as the window used to do at start, for the
// difference. Counters after a second of event loop: requests the station saw, threads, memory.
void BM_StartUpBesideStation(benchmark::State& state)
{
    HttpStreamServer server(toneMp3());
    server.listen();
    QSettings().clear();
    QSettings().setValue("DefaultSender", "Bench Radio;" + server.url().toString());
    std::unique_ptr<Tonvik> window;
    std::unique_ptr<QMediaPlayer> opened;
    for (auto _ : state) {
        opened.reset();
        window.reset();
        window = std::make_unique<Tonvik>();
        if (state.range(0)) {
            opened = std::make_unique<QMediaPlayer>();
            opened->setMedia(QMediaContent(server.url()));
        }
    }
    waitFor([] { return false; }, 1000);
    state.counters["station_requests"] = server.requestCount();
    state.counters["threads"] = procStatus("Threads:");
    state.counters["rss_MB"] = procStatus("VmRSS:") / 1024.0;
}
BENCHMARK(BM_StartUpBesideStation)
    ->ArgName("opened")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const ShellRecorder shell;  // the machine's volume stays
    return runPageBenchmarks(argc, argv);
}
