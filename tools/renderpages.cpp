// Renders the pages of the real window on the offscreen platform into PNG files for the README:
//   tonvik_renderpages OUTDIR          (or: bash tools/dev.sh pictures)
// The wall clock is fixed and the shell seam does nothing, so the pictures come out the same
// each time and the machine's volume is left alone; the player plays a real file it writes.

#include "app/oxdisplay.h"
#include "app/oxsettingsfile.h"
#include "app/oxsystem.h"
#include "app/oxurl.h"
#include "app/tonvik.h"
#include "framework/oxcontrol.h"
#include "pages/oxclockcontrol.h"
#include "pages/oxusbcontrol.h"
// Pages the window does not create; the tool shows them itself where the build has them.
#if __has_include("pages/oxsetupcontrol.h")
#include "pages/oxsetupcontrol.h"
#define TONVIK_HAS_SETUP_PAGE
#endif
#if __has_include("pages/oxbluetoothcontrol.h")
#include "pages/oxbluetoothcontrol.h"
#define TONVIK_HAS_BLUETOOTH_PAGE
#endif

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>

namespace {

QDateTime wallClock(QDate(2026, 12, 24), QTime(7, 29, 58));

QDateTime fixedClock()
{
    return wallClock;
}

void runFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Eight seconds of something like music: a sawtooth chord over a walking bass, with a wash of
// noise falling towards the treble and a beat, so the spectrum has bands of every height.
bool writeMusic(const QString& path)
{
    const int rate = 44100;
    const int frames = rate * 8;
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.writeRawData("RIFF", 4);
    stream << quint32(36 + frames * 4);
    stream.writeRawData("WAVEfmt ", 8);
    stream << quint32(16) << quint16(1) << quint16(2) << quint32(rate) << quint32(rate * 4) << quint16(4)
           << quint16(16);
    stream.writeRawData("data", 4);
    stream << quint32(frames * 4);

    const double chord[] = {261.6, 329.6, 392.0};
    const double bass[] = {65.4, 82.4, 98.0, 73.4};
    quint32 seed = 12345;
    double low = 0, mid = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        double s = 0.3 * std::sin(2 * M_PI * bass[int(t * 2) % 4] * t);
        for (double f : chord)
            for (int k = 1; k * f < 11000; ++k)
                s += 0.05 / k * std::sin(2 * M_PI * k * f * t);
        seed = seed * 1664525u + 1013904223u;
        const double white = double(seed >> 8) / (1 << 24) - 0.5;
        low += 0.02 * (white - low);
        mid += 0.2 * (white - mid);
        const double beat = std::exp(-10 * std::fmod(t, 0.5));
        s += 3.0 * low + 0.5 * mid + (0.08 + 0.3 * beat) * white;
        stream << qint16(std::lround(std::max(-1.0, std::min(1.0, s * 0.7)) * 32767));
        stream << qint16(std::lround(std::max(-1.0, std::min(1.0, s * 0.7)) * 32767));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A stick as the automounter leaves it, a tmpfs mounted below /media/<login>, and a home that
// looks like the kiosk's, a tmpfs on /home: both in a mount namespace of this program's own
// (taken before any thread exists), so no other program sees them. Root only; else an empty
// home path and the reason.
QString isolateMounts(const QString& login, QString* noStick)
{
    *noStick = QStringLiteral("mounting needs root");
    if (geteuid() != 0)
        return QString();
    // The shutdown page names the machine: a host name of the tool's own, not the build machine's.
    if (unshare(CLONE_NEWUTS) == 0)
        sethostname("tonvik", 6);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/media", "tmpfs", 0, "size=1m,mode=755") != 0) {
        *noStick = QStringLiteral("no private /media");
        return QString();
    }
    const QString stick = QStringLiteral("/media/") + login + QStringLiteral("/MUSIC");
    if (QDir().mkpath(stick) &&
        mount("tmpfs", QFile::encodeName(stick).constData(), "tmpfs", 0, "size=1m") == 0) {
        noStick->clear();
        for (const char* folder : {"Podcasts", "Live 2019"})
            QDir().mkpath(stick + QLatin1Char('/') + QLatin1String(folder));
        for (const char* title :
             {"01 Morning.mp3", "02 Tide.mp3", "03 Lighthouse.wav", "04 Harbour Lights.mp3"})
            QFile(stick + QLatin1Char('/') + QLatin1String(title)).open(QIODevice::WriteOnly);
    } else {
        *noStick = QStringLiteral("no stick at ") + stick;
    }
    const QString home = QStringLiteral("/home/tonvik");
    if (mount("tmpfs", "/home", "tmpfs", 0, "size=16m,mode=755") != 0 || !QDir().mkpath(home))
        return QString();
    return home;
}

// A page is taken from the window, so it stands on the window's ground as on the screen.
bool save(QWidget* window, QWidget* widget, const QDir& out, const char* name)
{
    const QString path = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (widget) {
        const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (window->grab(area).save(path, "PNG")) {
            std::printf("%s\n", qPrintable(path));
            return true;
        }
    }
    std::fprintf(stderr, "cannot render %s\n", name);
    return false;
}

// A page outside the window's page set, shown in the pages' place over the Clock and taken away.
[[maybe_unused]] bool saveLoosePage(Tonvik& window, OxControl* page, const QDir& out, const char* name)
{
    OxControl* clock = window.control(Tonvik::Clock);
    page->move(clock->pos());
    page->raise();
    clock->fadeOut();
    page->fadeIn();
    runFor(1500);
    const bool ok = save(&window, page, out, name);
    page->fadeOut();
    clock->fadeIn();
    runFor(1500);
    delete page;
    return ok;
}

// Shows a page the way a key press does and waits for its fade to end.
OxControl* showPage(Tonvik& window, int id)
{
    window.onChangeState(id);
    runFor(1500);
    return window.control(id);
}

}  // namespace

int main(int argc, char** argv)
{
    const passwd* user = getpwuid(getuid());
    QString noStick = QStringLiteral("no login");
    const QString isolatedHome =
        user ? isolateMounts(QString::fromLocal8Bit(user->pw_name), &noStick) : QString();
    QTemporaryDir temporaryHome;
    const QDir home(isolatedHome.isEmpty() ? temporaryHome.path() : isolatedHome);
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No dial daemon: the window works by touch, as on a desktop.
    qputenv("PIGPIO_ADDR", "127.0.0.1");
    qputenv("PIGPIO_PORT", "1");
    OxSettingsFile::nameProgram();
    oxPrepareDisplay();  // the device's font resolution and style, not the offscreen platform's
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tonvik_renderpages OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;

    OxSystem::setClock(fixedClock);
    OxSystem::setShellRunner([](const QByteArray&) { return 0; });
    {
        // An alarm set for a quarter to seven on weekdays, armed.
        QSettings settings;
        settings.setValue(QStringLiteral("AlarmEnabled"), true);
        settings.setValue(QStringLiteral("WeekdaysOnly"), true);
        settings.setValue(QStringLiteral("AlarmHour"), 6);
        settings.setValue(QStringLiteral("AlarmMinute"), 45);
        // A songs folder with a few titles in it.
        const QString songs = home.filePath(QStringLiteral("Documents/my.tonvik"));
        QDir().mkpath(songs);
        for (const char* title : {"Blue in Green.mp3", "Harvest Moon.mp3", "La Mer.mp3", "Moon River.mp3",
                                  "So What.mp3", "Waltz for Debby.mp3"})
            QFile(songs + QLatin1Char('/') + QLatin1String(title)).open(QIODevice::WriteOnly);
        settings.setValue(QStringLiteral("SongsPath"), songs + QLatin1Char('/'));
        // The station list file, seeded from the built-in list when the page first shows.
        settings.setValue(QStringLiteral("SenderFile"), home.filePath(QStringLiteral("stations.csv")));
    }

    bool ok = true;
    Tonvik window;
    window.move(0, 0);
    window.show();
    runFor(1500);

    // The clock mid-flip: the minute turns from 29 to 30, caught half-way through its 600 ms.
    auto* clock = static_cast<OxClockControl*>(window.control(Tonvik::Clock));
    wallClock = wallClock.addSecs(2);
    clock->updateTime();
    runFor(280);
    ok = save(&window, clock, out, "clock") && ok;
    runFor(1200);
    ok = save(&window, &window, out, "window") && ok;

    ok = save(&window, showPage(window, Tonvik::Alarm), out, "alarm") && ok;
    // The pages this build has of the station list, the songs folder, the USB stick and shutdown.
    const std::pair<Tonvik::PageId, const char*> pages[] = {
        {Tonvik::Sender, "stations"}, {Tonvik::Songs, "songs"}, {Tonvik::Shutdown, "shutdown"}};
    for (const auto& page : pages)
        if (window.control(page.first))
            ok = save(&window, showPage(window, page.first), out, page.second) && ok;
    // The stick's own folder, as a push on its drive row opens it.
    if (auto* usb = qobject_cast<OxUSBControl*>(window.control(Tonvik::USB))) {
        if (noStick.isEmpty()) {
            showPage(window, Tonvik::USB);
            usb->loadFiles(usb->drives().value(0));
            runFor(200);
            ok = save(&window, usb, out, "usb") && ok;
        } else {
            std::fprintf(stderr, "no USB picture: %s\n", qPrintable(noStick));
        }
    }
    window.onChangeState(Tonvik::Clock);
    runFor(1500);
    QSettings pageSettings;
#ifdef TONVIK_HAS_SETUP_PAGE
    ok = saveLoosePage(window, new OxSetupControl(&window, &pageSettings), out, "setup") && ok;
#endif
#ifdef TONVIK_HAS_BLUETOOTH_PAGE
    ok = saveLoosePage(window, new OxBlueToothControl(&window, &pageSettings), out, "bluetooth") && ok;
#endif

    // The player with a real file decoded by GStreamer, its spectrum live, the volume turned up.
    const QString music = home.filePath(QStringLiteral("Documents/my.tonvik/Demo.wav"));
    ok = writeMusic(music) && ok;
    window.onPlayUrl(OxUrl(QStringLiteral("Demo"), QStringLiteral("file:") + music));
    for (int i = 0; i < 60; ++i)
        window.onRightDeltaChanged(1);
    runFor(2500);
    ok = save(&window, window.control(Tonvik::Player), out, "player") && ok;
    ok = save(&window, &window, out, "window-player") && ok;
    window.onChangeState(Tonvik::Stop);
    runFor(800);
    return ok ? 0 : 1;
}
