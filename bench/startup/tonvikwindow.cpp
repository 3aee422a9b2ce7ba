// The radio's start as main does it, up to the first frame of its window. With
// TONVIK_STARTUP_PHASES set, the time of each step goes to standard error; set to "split", the
// costly pieces are first made alone (fonts, a media player with its probe), so the window's own
// share shows.

#include "firstframe.h"

#include "app/oxdisplay.h"
#include "app/oxquitsignals.h"
#include "app/oxsettingsfile.h"
#include "app/tonvik.h"

#include <QApplication>
#include <QAudioProbe>
#include <QDir>
#include <QFontDatabase>
#include <QMediaPlayer>
#include <QScreen>

int main(int argc, char** argv)
{
    const long long start = startArgument(argc, argv);
    const bool phases = qEnvironmentVariableIsSet("TONVIK_STARTUP_PHASES");
    auto phase = [&](const char* name) {
        if (phases)
            std::fprintf(stderr, "%8.1f ms  %s\n", (FirstFrameProbe::nowNs() - start) / 1e6, name);
    };
    phase("main");
    OxSettingsFile::nameProgram();
    oxPrepareDisplay();
    QApplication app(argc, argv);
    OxQuitSignals quitSignals;
    phase("application");
    if (qgetenv("TONVIK_STARTUP_PHASES") == "split") {
        for (const QString& entry : QDir(QStringLiteral(":/fonts/")).entryList())
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + entry);
        phase("fonts");
        QMediaPlayer player;
        QAudioProbe probe;
        probe.setSource(&player);
        phase("media player and probe");
        player.setMedia(QUrl(QStringLiteral("http://127.0.0.1:1/")));
        phase("media set");
    }
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    Tonvik window;
    phase("window built");
    window.move(Tonvik::startPosition(available.size()));
    FirstFrameProbe probe(&window, start);
    window.show();
    phase("shown");
    return app.exec();
}
