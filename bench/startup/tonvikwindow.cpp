// The radio's start as main does it, up to the first frame of its window; with "stall" as the
// second argument, on to a quarter second after its media player is made, reporting the longest
// pause of the window's thread from the first frame on instead. With
// TONVIK_STARTUP_PHASES set, the time of each step goes to standard error; set to "split", the
// costly pieces are first made alone (fonts, a media player with its probe), so the window's own
// share shows.

#include "firstframe.h"

#include "app/oxdisplay.h"
#include "app/oxquitsignals.h"
#include "app/oxsettingsfile.h"
#include "app/tonvik.h"
#include "pages/oxplayercontrol.h"

#include <QApplication>
#include <QAudioProbe>
#include <QDir>
#include <QFontDatabase>
#include <QMediaPlayer>
#include <QScreen>
#include <QTimer>

namespace {
// Ticks every millisecond from the first frame on; the longest gap between ticks is the longest
// pause of the thread.
class StallProbe : public QObject
{
public:
    explicit StallProbe(Tonvik* window) : _window(window)
    {
        window->installEventFilter(this);
        _tick.setTimerType(Qt::PreciseTimer);
        _tick.setInterval(1);
        connect(&_tick, &QTimer::timeout, this, &StallProbe::onTick);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !_tick.isActive()) {
            _last = _frameAt = FirstFrameProbe::nowNs();
            _tick.start();
        }
        return false;
    }

private:
    void onTick()
    {
        const long long now = FirstFrameProbe::nowNs();
        _longest = std::max(_longest, now - _last);
        _last = now;
        const auto* player = qobject_cast<OxPlayerControl*>(_window->control(Tonvik::Player));
        if (!_madeAt && player && player->hasMediaPlayer())
            _madeAt = now;
        if (_madeAt && now - _madeAt > 250000000LL) {
            std::printf("%lld\n", _longest);
            std::fflush(stdout);
            ::_exit(0);
        }
        if (!_madeAt && now - _frameAt > 60000000000LL)
            ::_exit(1);  // no media player within a minute: nothing to report
    }

    Tonvik* _window;
    QTimer _tick;
    long long _last = 0;
    long long _longest = 0;
    long long _madeAt = 0;
    long long _frameAt = 0;
};
}  // namespace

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
    std::unique_ptr<FirstFrameProbe> firstFrame;
    std::unique_ptr<StallProbe> stall;
    if (argc > 2 && qstrcmp(argv[2], "stall") == 0)
        stall = std::make_unique<StallProbe>(&window);
    else
        firstFrame = std::make_unique<FirstFrameProbe>(&window, start);
    window.show();
    phase("shown");
    return app.exec();
}
