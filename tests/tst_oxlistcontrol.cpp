#include "framework/oxlistcontrol.h"
#include "support/testmain.h"
#include "support/wrapcases.h"

#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A list page filled by the test, with its remembered row reachable.
class TestList : public OxListControl
{
public:
    TestList(QWidget* parent, QSettings* settings) : OxListControl(parent, settings) {}

    void fill(int rows)
    {
        contentView()->clear();
        for (int row = 0; row < rows; ++row)
            createItem(QStringLiteral("Station %1").arg(row),
                       QStringLiteral("http://radio.example/%1.mp3").arg(row));
    }
    void setRow(int row) { _currentRow = row; }
};

int selectedRow(QListWidget* view)
{
    const QList<QListWidgetItem*> selected = view->selectedItems();
    return selected.size() == 1 ? view->row(selected.first()) : -1;
}
}  // namespace

Q_DECLARE_METATYPE(OxUrl)

class TestOxListControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshPage();
    void turnWraps_data() { TonvikTest::addWrapCases(); }
    void turnWraps();
    void rowLeftOverFromALongerListWraps();
    void emptyListIgnoresTurnAndPush();
    void pushPastTheEndDoesNothing();
    void touchActivatesAndRemembersTheRow();
    void pushAfterARefillPlaysTheRememberedRow();

private:
    QWidget* _window = nullptr;
    TestList* _list = nullptr;
    QSettings _settings;
};

void TestOxListControl::init()
{
    qRegisterMetaType<OxUrl>();
    _window = new QWidget;
    _window->resize(800, 440);
    _list = new TestList(_window, &_settings);
    _window->show();
    _list->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window));
}

void TestOxListControl::cleanup()
{
    delete _window;
    _window = nullptr;
    _list = nullptr;
}

void TestOxListControl::freshPage()
{
    QVERIFY(_list->acceptDial());
    QCOMPARE(_list->currentRow(), 0);
    QCOMPARE(_list->objectName(), QStringLiteral("OxBaseControl"));
    QCOMPARE(_list->contentView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    _list->fill(1);
    QCOMPARE(_list->contentView()->item(0)->data(Qt::UserRole + 1).toString(),
             QStringLiteral("http://radio.example/0.mp3"));
}

void TestOxListControl::turnWraps()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, delta);
    QFETCH(int, expected);

    _list->fill(count);
    _list->setRow(from);
    _list->onDialDeltaChanged(delta);
    QCOMPARE(_list->currentRow(), expected);
    QCOMPARE(_list->contentView()->currentRow(), expected);
    QCOMPARE(selectedRow(_list->contentView()), expected);
}

void TestOxListControl::rowLeftOverFromALongerListWraps()
{
    _list->fill(5);
    _list->setRow(9);
    _list->onDialDeltaChanged(1);
    QCOMPARE(_list->currentRow(), 0);
    QCOMPARE(selectedRow(_list->contentView()), 0);
}

void TestOxListControl::emptyListIgnoresTurnAndPush()
{
    QSignalSpy activated(_list, &OxListControl::entryActivated);
    _list->onDialDeltaChanged(1);
    _list->onDialDeltaChanged(-3);
    QCOMPARE(_list->currentRow(), 0);
    _list->onDialPushed();
    QCOMPARE(activated.count(), 0);
}

void TestOxListControl::pushPastTheEndDoesNothing()
{
    _list->fill(8);
    _list->setRow(6);
    _list->fill(3);
    QSignalSpy activated(_list, &OxListControl::entryActivated);
    _list->onDialPushed();
    QCOMPARE(activated.count(), 0);
    QCOMPARE(_list->currentRow(), 6);
}

void TestOxListControl::touchActivatesAndRemembersTheRow()
{
    _list->fill(5);
    QSignalSpy activated(_list, &OxListControl::entryActivated);
    QListWidget* view = _list->contentView();
    const QRect third = view->visualItemRect(view->item(2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third.center());
    QVERIFY(activated.count() >= 1);
    auto entry = activated.last().at(0).value<OxUrl>();
    QCOMPARE(entry.title, QStringLiteral("Station 2"));
    QCOMPARE(entry.url, QStringLiteral("http://radio.example/2.mp3"));
    QCOMPARE(entry.kind, 20);
    QCOMPARE(_list->currentRow(), 2);

    activated.clear();
    _list->onDialPushed();
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).value<OxUrl>().title, QStringLiteral("Station 2"));
}

void TestOxListControl::pushAfterARefillPlaysTheRememberedRow()
{
    _list->fill(5);
    _list->onDialDeltaChanged(3);
    QCOMPARE(_list->currentRow(), 3);

    // A page refills its list on every show; the list then has no current row.
    _list->fill(5);
    QSignalSpy activated(_list, &OxListControl::entryActivated);
    _list->onDialPushed();
    _list->onDialPushed();
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.at(0).at(0).value<OxUrl>().title, QStringLiteral("Station 3"));
    QCOMPARE(activated.at(1).at(0).value<OxUrl>().title, QStringLiteral("Station 3"));
    QCOMPARE(_list->currentRow(), 3);
}

TONVIK_TEST_MAIN(TestOxListControl)
#include "tst_oxlistcontrol.moc"
