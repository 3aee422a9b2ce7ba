// The pieces of the CPU comparison that bench/cpu.sh runs one after the other, each its own process:
//   station       serves a local radio station (an MP3 of a tone, looped at its bit rate) and
//                 prints its URL
//   minimal       a minimal Qt program: an empty 800 x 440 window in its event loop
//   clock         the whole program, on its clock page
//   player URL    the whole program, playing URL on its player page

#include "app/oxdisplay.h"
#include "app/oxsettingsfile.h"
#include "app/oxurl.h"
#include "app/tonvik.h"
#include "support/audiofixtures.h"
#include "support/httpstreamserver.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <cstdio>

namespace {
int station()
{
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    const QString mp3 = dir.filePath("tone.mp3");
    QByteArray bytes;
    // Two tones in turn, so the spectrum has something to show.
    if (!AudioFixtures::writeWav(wav, 440.0, 20.0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(wav));
        return 1;
    }
    const QString failure = AudioFixtures::encodeMp3(wav, mp3, &bytes);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    HttpStreamServer server(bytes, 16000);  // lame's 128 kbit/s
    if (!server.listen())
        return 1;
    QTextStream(stdout) << server.url().toString() << Qt::endl;
    return QCoreApplication::exec();
}
}  // namespace

int main(int argc, char** argv)
{
    OxSettingsFile::nameProgram();
    oxPrepareDisplay();
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    if (mode == "station")
        return station();
    if (mode == "minimal") {
        QWidget window;
        window.resize(800, 440);
        window.show();
        return app.exec();
    }
    if (mode == "clock" || (mode == "player" && argc > 2)) {
        Tonvik window;
        window.show();
        if (mode == "player")
            window.onPlayUrl(OxUrl(QStringLiteral("Bench station"), QString::fromLocal8Bit(argv[2])));
        return app.exec();
    }
    std::fprintf(stderr, "usage: %s station | minimal | clock | player URL\n", argv[0]);
    return 2;
}
