// The whole radio running for a long time, for bench/soak.sh to watch from outside: the window on
// the offscreen platform, a local station streaming through GStreamer, the flip clock animating,
// and detents of both dials arriving through a fake pigpio daemon. The pages change every
// 30 seconds (player, clock, alarm, clock). Runs until the given number of seconds has passed.

#include "app/oxsystem.h"
#include "app/tonvik.h"
#include "bench/benchhome.h"
#include "support/audiofixtures.h"
#include "support/fakepigpiod.h"
#include "support/httpstreamserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <malloc.h>
#include <memory>

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 600;
    QTemporaryDir home;
    useBenchHome(home);
    QApplication app(argc, argv);
    // Diagnostics would fill the log over hours: one line per dial step.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    OxSystem::setShellRunner([](const QByteArray&) { return 0; });

    const QString wav = home.filePath("tone.wav");
    QByteArray mp3;
    if (!AudioFixtures::writeWav(wav, 440.0, 20.0) ||
        !AudioFixtures::encodeMp3(wav, home.filePath("tone.mp3"), &mp3).isEmpty()) {
        std::fprintf(stderr, "could not make the station's MP3 (is lame installed?)\n");
        return 1;
    }
    HttpStreamServer station(mp3);
    if (!station.listen())
        return 1;
    FakePigpiod daemon;
    for (unsigned line : {27u, 22u, 17u, 13u, 6u, 5u})
        daemon.setLevel(line, 1);
    daemon.exportAddress();
    QSettings().setValue("DefaultSender", "Soak Radio;" + station.url().toString());

    auto window = std::make_unique<Tonvik>();
    window->show();
    window->onChangeState(0);

    int step = 0;
    QTimer dials;
    QObject::connect(&dials, &QTimer::timeout, [&] {
        // The volume wanders between 20 and 60; the left dial walks the keys.
        const int direction = (step / 40) % 2 ? -1 : 1;
        daemon.detent(13, 6, direction);
        if (step % 4 == 0)
            daemon.detent(27, 22, 1);
        ++step;
    });
    dials.start(250);

    static const int pages[] = {0, 3, 4, 3};
    int page = 0;
    QTimer pageChange;
    QObject::connect(&pageChange, &QTimer::timeout, [&] {
        page = (page + 1) % 4;
        // Back on the player the station is tuned in afresh: a new pipeline every two minutes.
        if (pages[page] == 0)
            window->onPlayCurrentUrl();
        else
            window->onChangeState(pages[page]);
    });
    pageChange.start(30000);

    // The heap in use beside the resident size the script samples: growth of one without the
    // other is the allocator's (arenas of many threads), not memory kept by the program.
    QElapsedTimer running;
    running.start();
    QTimer heap;
    QObject::connect(&heap, &QTimer::timeout, [&] {
        const struct mallinfo2 info = mallinfo2();
        std::printf("soak: %lld s: heap in use %.1f MiB, mapped %.1f MiB\n", running.elapsed() / 1000,
                    double(info.uordblks + info.hblkhd) / 1048576.0,
                    double(info.arena + info.hblkhd) / 1048576.0);
        std::fflush(stdout);
    });
    heap.start(60000);

    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    std::printf("soak: running for %d s\n", seconds);
    std::fflush(stdout);
    const int status = app.exec();
    window.reset();
    return status;
}
