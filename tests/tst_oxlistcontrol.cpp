/*
 * Drives a list page with dial turns, pushes, mouse clicks and the Return key, then compares the
 * row the page remembers, the row the view marks and the entries the page announces through
 * entryActivated. A fresh, exposed page is built before a test function or data row runs and
 * destroyed after it; the tests fill it themselves. The remembered row is kept apart from the
 * view's own current row, and several tests set the two at odds by refilling or shortening the
 * list.
 */
#include "framework/oxlistcontrol.h"
#include "support/pagehost.h"
#include "support/testmain.h"
#include "support/wrapcases.h"

#include <QListWidget>
#include <QProxyStyle>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// A list page filled by the test, with its remembered row reachable.
class TestList : public OxListControl
{
public:
    TestList(QWidget* parent, QSettings* settings) : OxListControl(parent, settings) {}

    // Row numbers start at 0 again after the clear, and title and URL both carry the row, so an
    // activated entry tells which row it came from. The remembered row is not reset here; tests
    // count on it surviving a refill.
    void fill(int rows)
    {
        contentView()->clear();
        for (int row = 0; row < rows; ++row)
            createItem(QStringLiteral("Station %1").arg(row),
                       QStringLiteral("http://radio.example/%1.mp3").arg(row));
    }
    // Writes the field directly, with no range check and without moving the view's selection, so a
    // test can start from a row the list doesn't have.
    void setRow(int row) { _currentRow = row; }
};

// A style that activates items on a single click, as some desktops and touch themes do.
class SingleClickStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The second half of a double tap as the platform delivers it after the first press and
// release: a double click, then the release.
void tapAgainAsADoubleClick(QWidget* viewport, const QPoint& spot)
{
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, spot);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, spot);
}

// Gives -1 both for no selection and for several selected rows, so a match with a row number also
// proves that nothing else is selected.
int selectedRow(QListWidget* view)
{
    const QList<QListWidgetItem*> selected = view->selectedItems();
    return selected.size() == 1 ? view->row(selected.first()) : -1;
}
}  // namespace

// Lets value<OxUrl>() unpack the entry from the QVariant in which QSignalSpy keeps a signal
// argument.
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
    void turnsLeaveOnlyTheCurrentRowSelected_data();
    void turnsLeaveOnlyTheCurrentRowSelected();
    void rowLeftOverFromALongerListWraps();
    void emptyListIgnoresTurnAndPush();
    void pushPastTheEndDoesNothing();
    void touchActivatesAndRemembersTheRow();
    void oneTouchActsOnce_data();
    void oneTouchActsOnce();
    void pushAfterARefillPlaysTheRememberedRow();

private:
    SingleClickStyle _singleClickStyle;  // outlives every page that uses it
    std::unique_ptr<TonvikTest::PageHost> _host;
    // Belongs to _host as its child widget; never delete it on its own.
    TestList* _list = nullptr;
    QSettings _settings;
};

void TestOxListControl::init()
{
    qRegisterMetaType<OxUrl>();
    _host = std::make_unique<TonvikTest::PageHost>();
    _list = new TestList(_host.get(), &_settings);
    _list->show();
    // Clicks are aimed at item rectangles, which need a shown and laid out view. If this fails,
    // the test function is skipped.
    QVERIFY(_host->showExposed());
}

void TestOxListControl::cleanup()
{
    // Deletes the page along with its host, so the pointer is cleared next rather than left
    // dangling.
    _host.reset();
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
    // The remembered row, the view's current row and the selection are separate states, and a turn
    // must bring the three together.
    QCOMPARE(_list->currentRow(), expected);
    QCOMPARE(_list->contentView()->currentRow(), expected);
    QCOMPARE(selectedRow(_list->contentView()), expected);
}

void TestOxListControl::turnsLeaveOnlyTheCurrentRowSelected_data()
{
    QTest::addColumn<QList<int>>("turns");
    QTest::addColumn<QList<int>>("rows");
    QTest::addRow("three steps down") << QList<int>{1, 1, 1} << QList<int>{1, 2, 3};
    QTest::addRow("down and back up") << QList<int>{2, -1, -1} << QList<int>{2, 1, 0};
    // With five rows, one step up from 0 wraps to 4, the next gives 3, and three down from there
    // reach 6, which wraps to 1.
    QTest::addRow("up past the top and on") << QList<int>{-1, -1, 3} << QList<int>{4, 3, 1};
}

// A person sees one highlighted row, the one a push would play, however often the dial turned.
void TestOxListControl::turnsLeaveOnlyTheCurrentRowSelected()
{
    QFETCH(QList<int>, turns);
    QFETCH(QList<int>, rows);
    _list->fill(5);
    QListWidget* view = _list->contentView();
    // Checked after each turn, not just the last, because a selection left behind by an earlier
    // turn could be gone by the end.
    for (int i = 0; i < turns.size(); ++i) {
        _list->onDialDeltaChanged(turns.at(i));
        const QList<QListWidgetItem*> selected = view->selectedItems();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(view->row(selected.first()), rows.at(i));
        QCOMPARE(_list->currentRow(), rows.at(i));
    }
}

void TestOxListControl::rowLeftOverFromALongerListWraps()
{
    _list->fill(5);
    _list->setRow(9);
    // Row 9 plus one is 10, which wraps over five rows to 0.
    _list->onDialDeltaChanged(1);
    QCOMPARE(_list->currentRow(), 0);
    QCOMPARE(selectedRow(_list->contentView()), 0);
}

void TestOxListControl::emptyListIgnoresTurnAndPush()
{
    QSignalSpy activated(_list, &OxListControl::entryActivated);
    // Wrapping over zero rows has no valid result, so the remembered row has to stay at 0.
    _list->onDialDeltaChanged(1);
    _list->onDialDeltaChanged(-3);
    QCOMPARE(_list->currentRow(), 0);
    _list->onDialPushed();
    QCOMPARE(activated.count(), 0);
}

void TestOxListControl::pushPastTheEndDoesNothing()
{
    _list->fill(8);
    // Row 6 exists among eight rows but not among three. The push must announce nothing and leave
    // the remembered row at 6 instead of clamping it.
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
    // visualItemRect() gives viewport coordinates, so the click goes to the viewport and not to
    // the list widget.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third.center());
    QCOMPARE(activated.count(), 1);
    auto entry = activated.last().at(0).value<OxUrl>();
    QCOMPARE(entry.title, QStringLiteral("Station 2"));
    QCOMPARE(entry.url, QStringLiteral("http://radio.example/2.mp3"));
    QCOMPARE(entry.kind, 20);
    QCOMPARE(_list->currentRow(), 2);

    activated.clear();
    // A push takes the remembered row, so it repeats the entry just touched.
    _list->onDialPushed();
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).value<OxUrl>().title, QStringLiteral("Station 2"));
}

void TestOxListControl::oneTouchActsOnce_data()
{
    QTest::addColumn<bool>("singleClickStyle");
    QTest::addColumn<bool>("doubleTap");
    QTest::addColumn<bool>("byKey");
    QTest::addRow("plain style, a touch") << false << false << false;
    QTest::addRow("single-click style, a touch") << true << false << false;
    QTest::addRow("single-click style, Return after a touch") << true << false << true;
    QTest::addRow("plain style, a double tap") << false << true << false;
    QTest::addRow("single-click style, a double tap") << true << true << false;
}

// A single-click style makes the view report a click as an activation too, and a double click
// activates under the plain style, so one touch can reach the page by two routes. It must still
// announce its entry once.
void TestOxListControl::oneTouchActsOnce()
{
    QFETCH(bool, singleClickStyle);
    QFETCH(bool, doubleTap);
    QFETCH(bool, byKey);
    QListWidget* view = _list->contentView();
    // setStyle() takes no ownership, so the member can be lent to one page after another.
    if (singleClickStyle)
        view->setStyle(&_singleClickStyle);
    _list->fill(5);
    QSignalSpy activated(_list, &OxListControl::entryActivated);

    // The second touch lands on another row right after the first, so it must not be swallowed as
    // a repeat.
    for (int row : {1, 3}) {
        const QPoint spot = view->visualItemRect(view->item(row)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, spot);
        if (doubleTap)
            tapAgainAsADoubleClick(view->viewport(), spot);
        QCOMPARE(activated.count(), 1);
        // takeFirst() also empties the spy, so the next count starts from zero.
        QCOMPARE(activated.takeFirst().at(0).value<OxUrl>().title, QStringLiteral("Station %1").arg(row));
        if (byKey) {
            // The keyboard's activation is an input of its own, not the second half of the touch.
            QTest::keyClick(view, Qt::Key_Return);
            QCOMPARE(activated.count(), 1);
            QCOMPARE(activated.takeFirst().at(0).value<OxUrl>().title, QStringLiteral("Station %1").arg(row));
        }
    }
}

void TestOxListControl::pushAfterARefillPlaysTheRememberedRow()
{
    _list->fill(5);
    _list->onDialDeltaChanged(3);
    QCOMPARE(_list->currentRow(), 3);

    // A page refills its list on every show; the list then has no current row.
    _list->fill(5);
    QSignalSpy activated(_list, &OxListControl::entryActivated);
    // Two pushes in a row are two inputs: both must play row 3, with neither dropped as a repeat
    // nor moved by the view's missing current row.
    _list->onDialPushed();
    _list->onDialPushed();
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.at(0).at(0).value<OxUrl>().title, QStringLiteral("Station 3"));
    QCOMPARE(activated.at(1).at(0).value<OxUrl>().title, QStringLiteral("Station 3"));
    QCOMPARE(_list->currentRow(), 3);
}

TONVIK_TEST_MAIN(TestOxListControl)
#include "tst_oxlistcontrol.moc"
