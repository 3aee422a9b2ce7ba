#include "pages/oxshutdowncontrol.h"

#include "app/oxsystem.h"
#include "app/tonvik.h"
#include "framework/oxdialbutton.h"
#include "framework/oxradiobutton.h"
#include "pages/oxmediastart.h"
#include "pages/oxplayercontrol.h"
#include "support/audiofixtures.h"
#include "support/shellrecorder.h"
#include "support/testmain.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace {
// A host-name source that behaves as gethostname does with a name that is too long: "error"
// fails with ENAMETOOLONG, "truncate" cuts the name to the buffer without a terminating zero.
std::function<int(char*, std::size_t)> hostNamed(const QByteArray& name, const QString& tooLong = "error")
{
    return [name, tooLong](char* buffer, std::size_t size) {
        if (std::size_t(name.size()) < size) {
            std::memcpy(buffer, name.constData(), name.size() + 1);
            return 0;
        }
        if (tooLong == "truncate") {
            std::memcpy(buffer, name.constData(), size);
            return 0;
        }
        std::memcpy(buffer, name.constData(), size - 1);  // what is there must not be read
        buffer[size - 1] = '\0';
        errno = ENAMETOOLONG;
        return -1;
    };
}

OxDialButton* button(QWidget& page, const char* name)
{
    return page.findChild<OxDialButton*>(QLatin1String(name));
}

QByteArray settingsFileText(const QSettings& settings)
{
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

// The Shutdown page: its buttons name the machine and end the program, halt or reboot it.
class TestOxShutdownControl : public QObject
{
    Q_OBJECT

    ShellRecorder _shell;
    QList<int> _exits;
    QList<QByteArray> _fileAtExit;  // the settings file as the exit found it on disk
    QSettings* _settings = nullptr;

    static bool isChild() { return qEnvironmentVariableIsSet("TONVIK_TEST_EXIT_CHILD"); }
    // Runs this program again for one test function, which then ends the process for real.
    static void runChild(QProcess& child, const char* function, const QString& settingsFile = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TONVIK_TEST_EXIT_CHILD", settingsFile.isEmpty() ? "1" : settingsFile);
        // The child ends through exit() on purpose, its heap left as it is: in the sanitizer
        // build, no leak check for it.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {function});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/SelznickRemixNF.ttf")) >= 0);
    }

    void init()
    {
        _shell.clear();
        _exits.clear();
        _fileAtExit.clear();
        OxSystem::setExitHandler([this](int status) {
            _exits << status;
            _fileAtExit << (_settings ? settingsFileText(*_settings) : QByteArray());
        });
    }

    void cleanup()
    {
        _settings = nullptr;
        OxSystem::setExitHandler({});
        OxSystem::setHostNameSource({});
    }

    void hostNameInTheTexts_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QString>("tooLong");
        QTest::addColumn<QString>("shown");
        QTest::addRow("kitchen") << QByteArray("kitchen") << "error"
                                 << "kitchen";
        QTest::addRow("19 characters fit whole") << QByteArray("nineteen-characters") << "error"
                                                 << "nineteen-characters";
        QTest::addRow("20 characters leave no room for the zero")
            << QByteArray("twenty-characters-xx") << "error"
            << "tonvik";
        QTest::addRow("25 characters refused by the call")
            << QByteArray("twenty-five-characters-xy") << "error"
            << "tonvik";
        QTest::addRow("25 characters cut without a zero")
            << QByteArray("twenty-five-characters-xy") << "truncate"
            << "tonvik";
        QTest::addRow("19 wide letters fit whole") << QByteArray("MWMWMWMWMWMWMWMWMWM") << "error"
                                                   << "MWMWMWMWMWMWMWMWMWM";
        QTest::addRow("UTF-8 name") << QByteArray("k\xc3\xbc"
                                                  "che")
                                    << "error"
                                    << QString::fromUtf8("k\xc3\xbc"
                                                         "che");
    }

    void hostNameInTheTexts()
    {
        QFETCH(QByteArray, host);
        QFETCH(QString, tooLong);
        QFETCH(QString, shown);
        OxSystem::setHostNameSource(hostNamed(host, tooLong));
        QSettings settings;
        OxShutdownControl page(nullptr, &settings);
        QCOMPARE(page.headerText(), QStringLiteral("Shutdown?"));
        QCOMPARE(button(page, "_buttonShutdown")->text(), QStringLiteral("halt '%1'").arg(shown));
        QCOMPARE(button(page, "_buttonReboot")->text(), QStringLiteral("reboot '%1'").arg(shown));
        QVERIFY(button(page, "_buttonExit")->text().isEmpty());
        QVERIFY(!button(page, "_buttonExit")->icon().isNull());
        // Drawn in the buttons' own font, the whole text lies inside the border.
        for (const char* name : {"_buttonShutdown", "_buttonReboot"}) {
            OxDialButton* textButton = button(page, name);
            QCOMPARE(textButton->font().family(), QStringLiteral("Selznick Remix NF"));
            const int width = QFontMetrics(textButton->font()).horizontalAdvance(textButton->text());
            QVERIFY2(width <= textButton->width() - 2 * 2, qPrintable(textButton->text()));
        }
    }

    void failingHostNameCallKeepsTheDefault()
    {
        OxSystem::setHostNameSource([](char*, std::size_t) { return -1; });
        QSettings settings;
        OxShutdownControl page(nullptr, &settings);
        QCOMPARE(button(page, "_buttonShutdown")->text(), QStringLiteral("halt 'tonvik'"));
    }

    void touchActs_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("debugLine");
        QTest::addColumn<QList<QByteArray>>("commands");
        QTest::addColumn<QList<int>>("exits");
        QTest::addRow("exit") << "_buttonExit"
                              << "good bye!" << QList<QByteArray>{} << QList<int>{0};
        QTest::addRow("halt") << "_buttonShutdown"
                              << "shutdown" << QList<QByteArray>{"sudo halt"} << QList<int>{};
        QTest::addRow("reboot") << "_buttonReboot"
                                << "restart" << QList<QByteArray>{"sudo reboot"} << QList<int>{};
    }

    void touchActs()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, debugLine);
        QFETCH(QList<QByteArray>, commands);
        QFETCH(QList<int>, exits);
        QSettings settings;
        OxShutdownControl page(nullptr, &settings);
        page.show();
        QTest::ignoreMessage(QtDebugMsg, qPrintable(debugLine));
        QTest::mouseClick(button(page, qPrintable(buttonName)), Qt::LeftButton);
        QCOMPARE(_shell.lines(), commands);
        QCOMPARE(_exits, exits);
        // A failed command changes nothing on the page; it stays as it was.
        QVERIFY(page.isVisible());
    }

    // What the settings object still holds in memory is on disk before the process ends.
    void exitWritesPendingSettingsFirst()
    {
        QSettings settings;
        settings.setValue(QStringLiteral("AlarmHour"), 6);
        settings.sync();
        OxShutdownControl page(nullptr, &settings);
        _settings = &settings;
        settings.setValue(QStringLiteral("AlarmHour"), 7);  // no event-loop pass from here on
        QTest::ignoreMessage(QtDebugMsg, "good bye!");
        page.onWidgetClicked(button(page, "_buttonExit"));
        QCOMPARE(_exits, QList<int>{0});
        QVERIFY2(_fileAtExit.value(0).contains("AlarmHour=7"), _fileAtExit.value(0).constData());
    }

    // The real exit, in a second run of this program: status 0, the settings on disk.
    void realExitEndsWithStatusZero()
    {
        if (isChild()) {
            OxSystem::setExitHandler({});
            // On the heap and never deleted: the exit leaves no destructor to write it.
            auto* settings =
                new QSettings(qEnvironmentVariable("TONVIK_TEST_EXIT_CHILD"), QSettings::IniFormat);
            settings->setValue(QStringLiteral("AlarmMinute"), 45);
            auto* page = new OxShutdownControl(nullptr, settings);
            page->onWidgetClicked(button(*page, "_buttonExit"));
            QFAIL("the exit returned");
        }
        const QString file = TonvikTest::homePath() + "/exit-settings.ini";
        QProcess child;
        runChild(child, "realExitEndsWithStatusZero", file);
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QByteArray output = child.readAll();
        QVERIFY2(output.contains("good bye!"), output.constData());
        QVERIFY(!output.contains("the exit returned"));
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("AlarmMinute").toInt(), 45);
    }

    // The exit while GStreamer first starts and builds its plugin registry: it waits for that
    // start, so the registry is whole on disk and the next start need not build it again.
    void realExitDuringTheMediaStart()
    {
        if (isChild()) {
            OxSystem::setExitHandler({});
            OxMediaStart::begin();
            auto* page = new OxShutdownControl(nullptr, nullptr);
            page->onWidgetClicked(button(*page, "_buttonExit"));
            QFAIL("the exit returned");
        }
        QTemporaryDir cache;
        const QByteArray kept = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
        QProcess child;
        runChild(child, "realExitDuringTheMediaStart");
        qputenv("XDG_CACHE_HOME", kept);
        QVERIFY(child.waitForFinished(90000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("good bye!"), output.constData());
        const QStringList registry =
            QDir(cache.filePath("gstreamer-1.0")).entryList({QStringLiteral("registry.*.bin")}, QDir::Files);
        QCOMPARE(registry.size(), 1);
    }

    // The exit from the window while a file plays: the player's threads are still running as
    // the process ends, and it still ends with status 0.
    void realExitWhilePlaying()
    {
        if (isChild()) {
            OxSystem::setExitHandler({});
            const QString tone = TonvikTest::homePath() + "/tone.wav";
            QVERIFY(AudioFixtures::writeWav(tone, 440.0, 20.0));
            auto* window = new Tonvik;
            window->show();
            QSignalSpy states(window->findChild<OxPlayerControl*>(), &OxPlayerControl::stateChanged);
            window->onPlayUrl(OxUrl("Tone", QUrl::fromLocalFile(tone).toString()));
            QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && states.last().at(0).value<QMediaPlayer::State>() ==
                                                              QMediaPlayer::PlayingState,
                                     30000);
            QTest::qWait(300);
            window->onRightButtonClicked();  // the Shutdown page
            QCOMPARE(window->currentState(), Tonvik::Shutdown);
            window->onLeftButtonClicked();  // on the exit button
            QFAIL("the exit returned");
        }
        QProcess child;
        runChild(child, "realExitWhilePlaying");
        QVERIFY(child.waitForFinished(90000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, output.constData());
        QVERIFY2(child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("good bye!"), output.constData());
    }

    void dialWalk()
    {
        QSettings settings;
        OxShutdownControl page(nullptr, &settings);
        const QVector<OxDialWidget*> order = {button(page, "_buttonExit"), button(page, "_buttonReboot"),
                                              button(page, "_buttonShutdown")};
        QCOMPARE(page.dialWidgets(), order);

        // Before any turn the dial points at the exit.
        QTest::ignoreMessage(QtDebugMsg, "good bye!");
        page.onDialPushed();
        QCOMPARE(_exits, QList<int>{0});

        page.onDialDeltaChanged(1);
        QVERIFY(order[1]->isHighlighted());
        QTest::ignoreMessage(QtDebugMsg, "restart");
        page.onDialPushed();
        page.onDialDeltaChanged(1);
        QVERIFY(order[2]->isHighlighted());
        QVERIFY(!order[1]->isHighlighted());
        QTest::ignoreMessage(QtDebugMsg, "shutdown");
        page.onDialPushed();
        page.onDialDeltaChanged(1);
        QVERIFY(order[0]->isHighlighted());
        QTest::ignoreMessage(QtDebugMsg, "good bye!");
        page.onDialPushed();
        page.onDialDeltaChanged(-1);
        QVERIFY(order[2]->isHighlighted());

        QCOMPARE(_shell.lines(), (QList<QByteArray>{"sudo reboot", "sudo halt"}));
        QCOMPARE(_exits, (QList<int>{0, 0}));
        // A dial push never gives a button the turns.
        QVERIFY(!order[2]->hasDialInput());
    }

    void nullOrForeignWidgetDoesNothing()
    {
        QSettings settings;
        OxShutdownControl page(nullptr, &settings);
        OxShutdownControl other(nullptr, &settings);
        OxDialButton stray;
        page.onWidgetClicked(nullptr);
        page.onWidgetClicked(&stray);
        page.onWidgetClicked(button(other, "_buttonShutdown"));
        page.onWidgetClicked(button(other, "_buttonExit"));
        QVERIFY(_shell.lines().isEmpty());
        QVERIFY(_exits.isEmpty());
    }

    // Page 9 of the window: the right push opens it from the Clock, the left dial works it.
    void fromTheWindow()
    {
        QSettings().setValue("DefaultSender", "Test;http://127.0.0.1:1/none.mp3");
        Tonvik window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* page = qobject_cast<OxShutdownControl*>(window.control(Tonvik::Shutdown));
        QVERIFY(page);
        QVERIFY(!page->isVisible());
        window.onRightButtonClicked();
        QCOMPARE(window.currentState(), Tonvik::Shutdown);
        QVERIFY(page->isVisible());
        QVERIFY(window.findChild<OxRadioButton*>("_buttonBack")->isVisible());
        QVERIFY(!window.findChild<OxRadioButton*>("_buttonShutdown")->isVisible());

        window.onLeftDeltaChanged(1);
        window.onLeftDeltaChanged(1);
        QTest::ignoreMessage(QtDebugMsg, "shutdown");
        window.onLeftButtonClicked();
        QCOMPARE(_shell.lines(), QList<QByteArray>{"sudo halt"});
        QCOMPARE(window.currentState(), Tonvik::Shutdown);

        window.onRightButtonClicked();  // Back
        QCOMPARE(window.currentState(), Tonvik::Clock);
    }
};

TONVIK_TEST_MAIN(TestOxShutdownControl)
#include "tst_oxshutdowncontrol.moc"
