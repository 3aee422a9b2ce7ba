/*
 * Drives the setup page as a user would, through its two buttons and the file dialogs they open. A
 * dialog is modal and holds the button click until it closes, so a test first queues what to do
 * with the dialog, then clicks, and checks settings and labels once the click returns. Settings
 * are cleared before each test, while the temporary folder with its songs, second folder and
 * station list is shared. The last tests follow a choice into the settings file and on to the
 * pages that use it.
 */
#include "pages/oxsetupcontrol.h"

#include "framework/oxdialbutton.h"
#include "pages/oxsendercontrol.h"
#include "pages/oxsongscontrol.h"
#include "support/testmain.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>

#include <functional>

namespace {
// Runs `act` on the file dialog the page opens, as soon as it is up; fails the test when none
// comes up.
void whenDialogOpens(std::function<void(QFileDialog*)> act, int triesLeft = 250)
{
    // The timer fires in the dialog's own event loop while the click is still waiting. With 250
    // tries left after the first, it looks about every 20 ms for some five seconds. The action is
    // captured by value, because this function has returned long before it runs.
    QTimer::singleShot(20, qApp, [act, triesLeft] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            act(dialog);
            return;
        }
        if (triesLeft > 0)
            whenDialogOpens(act, triesLeft - 1);
        else
            QTest::qFail("no file dialog came up", __FILE__, __LINE__);
    });
}

// Types a path into the dialog's name field and confirms it, as a user would.
void choose(QFileDialog* dialog, const QString& path)
{
    // The object name inside Qt's own dialog widget. A native dialog has no such child.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

void cancel(QFileDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
}

// Where a dialog started, its caption and how it was set up, as the page opened it.
struct Opened
{
    QString directory;
    QString caption;
    // Differs from the ExistingFile that the sender test expects, so that check cannot pass on an
    // untouched struct.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::Options options;
    QStringList filters;
};

QStringList names(const QListWidget* list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

// To be called before anything changes the dialog, as it records the state the page gave it.
void note(QFileDialog* dialog, Opened& opened)
{
    opened.directory = dialog->directory().absolutePath();
    opened.caption = dialog->windowTitle();
    opened.mode = dialog->fileMode();
    opened.options = dialog->options();
    opened.filters = dialog->nameFilters();
}
}  // namespace

// The setup page: two choosers through Qt's file dialogs, their values kept in the settings.
class TestOxSetupControl : public QObject
{
    Q_OBJECT

    QTemporaryDir _folder;
    QString _songs;      // a folder of songs
    QString _elsewhere;  // another folder
    QString _list;       // a station list file

    // Looks a child up by object name and gives null when there is none, so the names in the tests
    // must match those the page sets.
    OxDialButton* button(QWidget& page, const char* name)
    {
        return page.findChild<OxDialButton*>(QLatin1String(name));
    }
    QLabel* label(QWidget& page, const char* name) { return page.findChild<QLabel*>(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(_folder.isValid());
        _songs = _folder.filePath("songs");
        _elsewhere = _folder.filePath("elsewhere");
        _list = _folder.filePath("stations.csv");
        QVERIFY(QDir().mkpath(_songs));
        QVERIFY(QDir().mkpath(_elsewhere));
        // Closed when the function ends, which puts the line on disk before the first test reads
        // it.
        QFile list(_list);
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("Radio;http://127.0.0.1:1/radio.mp3\n");
    }

    void init()
    {
        // Works on the same default settings file the tests open, so no test sees a value left by
        // another.
        QSettings settings;
        settings.clear();
    }

    void showShowsBothSettings()
    {
        QSettings settings;
        OxSetupControl page(nullptr, &settings);
        QCOMPARE(page.headerText(), QStringLiteral("Setup"));
        // The text from before the first showing. onShow replaces it even when there is no setting
        // to show.
        QCOMPARE(label(page, "_labelSongs")->text(), QStringLiteral("..."));
        page.onShow();
        QCOMPARE(label(page, "_labelSongs")->text(), QString());  // no key, no text
        QCOMPARE(label(page, "_labelSender")->text(), QString());
        settings.setValue("SongsPath", _songs);
        settings.setValue("SenderFile", _list);
        // The labels are filled at the showing, so values set from outside need this second call
        // to appear.
        page.onShow();
        QCOMPARE(label(page, "_labelSongs")->text(), _songs);
        QCOMPARE(label(page, "_labelSender")->text(), _list);
    }

    void songsChooser_data()
    {
        QTest::addColumn<QString>("stored");  // "-": absent
        QTest::addColumn<QString>("opensAt");
        QTest::addColumn<QString>("chosen");
        const QString home = QDir::homePath();
        QTest::addRow("opens at the songs folder") << _songs << _songs << _elsewhere;
        // This folder is never created, so the stored path is a dead one and the dialog has to
        // fall back.
        QTest::addRow("a deleted folder opens the home folder") << _folder.filePath("gone") << home << _songs;
        QTest::addRow("no setting opens the home folder") << "-" << home << _songs;
        // The link leads to the second folder, but the setting must hold the link's own path and
        // not its target.
        QTest::addRow("a link to a folder is kept as the link")
            << _songs << _songs << _folder.filePath("link");
    }

    void songsChooser()
    {
        QFETCH(QString, stored);
        QFETCH(QString, opensAt);
        QFETCH(QString, chosen);
        // Made anew for each row, since QFile::link fails when the name is taken. Removing it
        // deletes the link and leaves the folder it points to.
        QFile::remove(_folder.filePath("link"));
        QVERIFY(QFile::link(_elsewhere, _folder.filePath("link")));
        QSettings settings;
        // "-" leaves the key out altogether, which is not the same as storing an empty path.
        if (stored != "-")
            settings.setValue("SongsPath", stored);
        OxSetupControl page(nullptr, &settings);
        page.show();
        page.onShow();

        Opened opened;
        // Queued before the click, because the click does not return until the dialog is closed.
        // The references to locals hold for the same reason.
        whenDialogOpens([&](QFileDialog* dialog) {
            note(dialog, opened);
            choose(dialog, chosen);
        });
        QTest::mouseClick(button(page, "_buttonSongs"), Qt::LeftButton);
        QCOMPARE(opened.caption, QStringLiteral("Songs Directory"));
        QCOMPARE(opened.directory, opensAt);
        QVERIFY(opened.options.testFlag(QFileDialog::ShowDirsOnly));
        // Without this option the dialog could hand back the folder behind a link, and the link
        // row would fail.
        QVERIFY(opened.options.testFlag(QFileDialog::DontResolveSymlinks));

        QCOMPARE(settings.value("SongsPath").toString(), chosen);
        QCOMPARE(label(page, "_labelSongs")->text(), chosen);
        // Choosing songs must not touch the other setting. The sender test checks the reverse.
        QVERIFY(settings.value("SenderFile").isNull());
    }

    void senderChooser()
    {
        QSettings settings;
        OxSetupControl page(nullptr, &settings);
        page.show();
        page.onShow();
        Opened opened;
        whenDialogOpens([&](QFileDialog* dialog) {
            note(dialog, opened);
            // Moves the dialog to where the bare file name exists. note() has to run first, or the
            // start folder checked below would be this one instead of home.
            dialog->setDirectory(_folder.path());
            choose(dialog, "stations.csv");
        });
        QTest::mouseClick(button(page, "_buttonSender"), Qt::LeftButton);
        QCOMPARE(opened.caption, QStringLiteral("Open Sender File"));
        QCOMPARE(opened.directory, QDir::homePath());
        QCOMPARE(opened.mode, QFileDialog::ExistingFile);
        QCOMPARE(opened.filters, QStringList{"List (*.csv)"});

        // The full path, whatever was typed.
        QCOMPARE(settings.value("SenderFile").toString(), _list);
        QCOMPARE(label(page, "_labelSender")->text(), _list);
        QVERIFY(settings.value("SongsPath").isNull());
    }

    // The rows hold object names, so one test body serves both choosers.
    void cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addRow("songs") << "_buttonSongs";
        QTest::addRow("sender") << "_buttonSender";
    }

    void cancelChangesNothing()
    {
        QFETCH(QString, buttonName);
        QSettings settings;
        settings.setValue("SongsPath", _songs);
        settings.setValue("SenderFile", _list);
        OxSetupControl page(nullptr, &settings);
        page.show();
        page.onShow();
        // Shows that the dialog really came up and was cancelled. Unchanged settings alone would
        // also be the result of a button that does nothing.
        bool opened = false;
        whenDialogOpens([&](QFileDialog* dialog) {
            opened = true;
            // The folder reached in the dialog is not a choice, so it must not be stored on
            // cancel.
            dialog->setDirectory(_elsewhere);  // walked somewhere, then gave up
            cancel(dialog);
        });
        QTest::mouseClick(button(page, qPrintable(buttonName)), Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(settings.value("SongsPath").toString(), _songs);
        QCOMPARE(settings.value("SenderFile").toString(), _list);
        QCOMPARE(label(page, "_labelSongs")->text(), _songs);
        QCOMPARE(label(page, "_labelSender")->text(), _list);
    }

    // The choice is in the settings file, where the songs and station pages read it.
    void choiceReachesTheSettingsFile()
    {
        {
            // In a block of its own: the settings object writes its changes out when it is
            // destroyed, and a new one then reads the value back.
            QSettings settings;
            OxSetupControl page(nullptr, &settings);
            page.show();
            whenDialogOpens([&](QFileDialog* dialog) { choose(dialog, _songs); });
            QTest::mouseClick(button(page, "_buttonSongs"), Qt::LeftButton);
        }
        QCOMPARE(QSettings().value("SongsPath").toString(), _songs);
    }

    // The songs and station pages list what was chosen the next time they are shown.
    void choiceReachesThePagesAtTheirNextShowing()
    {
        // An empty file is enough, as the songs page lists it by its name.
        QFile song(_songs + "/a.mp3");
        QVERIFY(song.open(QIODevice::WriteOnly));
        song.close();
        QSettings settings;
        // Starts from a folder without songs, so that a change in the songs list can come from
        // nothing but the choice made below.
        settings.setValue("SongsPath", _elsewhere);
        settings.setValue("SenderFile", _folder.filePath("none.csv"));
        OxSongsControl songs(nullptr, &settings);
        OxSenderControl stations(nullptr, &settings);
        songs.fadeIn();
        stations.fadeIn();
        QCOMPARE(songs.contentView()->count(), 0);

        OxSetupControl page(nullptr, &settings);
        page.show();
        whenDialogOpens([&](QFileDialog* dialog) { choose(dialog, _songs); });
        QTest::mouseClick(button(page, "_buttonSongs"), Qt::LeftButton);
        // Queued after the first click has returned. Set up any earlier, it could catch the songs
        // dialog and type the station file into it.
        whenDialogOpens([&](QFileDialog* dialog) { choose(dialog, _list); });
        QTest::mouseClick(button(page, "_buttonSender"), Qt::LeftButton);
        QCOMPARE(songs.contentView()->count(), 0);  // not before they are shown again

        // The pages are hidden and shown again, and it is this new showing that reads the changed
        // settings.
        songs.fadeOut();
        stations.fadeOut();
        songs.fadeIn();
        stations.fadeIn();
        QCOMPARE(names(songs.contentView()), QStringList{"a.mp3"});
        QCOMPARE(names(stations.contentView()), QStringList{"Radio"});
    }
};

TONVIK_TEST_MAIN(TestOxSetupControl)
#include "tst_oxsetupcontrol.moc"
