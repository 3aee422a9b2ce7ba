/*
 * Checks how a bar of key buttons follows the dial. A turn moves a hover from key to key, a push
 * reports the hovered id through idClicked, and setCurrentActiveId() checks the key of the active
 * page and drops the hover icon. The active id and the hover id are separate: turning changes the
 * second and leaves the first alone. Each test builds its own KeyRow, feeds it turns and pushes,
 * and reads the ids, the check marks and the icons back.
 */
#include "framework/oxdialbuttongroup.h"
#include "framework/oxradiobutton.h"
#include "support/spyvalues.h"
#include "support/testmain.h"
#include "support/wrapcases.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// The position in this list is the key's id in a row of ten, and the tests rely on it: 1 is pause,
// 2 is stop, 4 is alarm, 5 is sender, 8 is down. Longer rows start over, so id 12 takes "stop"
// again.
const QStringList Keys = {"play",   "pause", "stop", "clock", "alarm",
                          "sender", "songs", "usb",  "down",  "shutdown"};

// A shown row of n checkable key buttons in one bar, ids 0 to n-1.
struct KeyRow
{
    // The buttons are created before window.show(), so they become visible along with it. A child
    // added to a window already shown would stay hidden, and the walk skips hidden keys.
    explicit KeyRow(int n)
    {
        window.resize(800, 100);
        for (int id = 0; id < n; ++id) {
            auto* button = new OxRadioButton(&window);
            // The bar marks the active page by checking its key, which has no effect on a button
            // that is not checkable.
            button->setCheckable(true);
            button->setGeometry(id * 60, 0, 64, 64);
            buttons.append(button);
            bar.addKeyButton(button, id, Keys.value(id % Keys.size()));
        }
        window.show();
    }

    // Declared before the bar because members are destroyed in reverse order: the bar goes first,
    // then the window deletes the buttons it owns.
    QWidget window;
    OxDialButtonGroup bar;
    QVector<OxRadioButton*> buttons;
};

QImage pictureOf(const QIcon& icon)
{
    // Premultiplied, as a pixmap holds it: unpremultiplying rounds differently on ARM and x86.
    return icon.pixmap(QSize(60, 60)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
}  // namespace

class TestOxDialButtonGroup : public QObject
{
    Q_OBJECT

private slots:
    void keysGiveTheLitPicture();
    void walkWraps_data() { TonvikTest::addWrapCases(); }
    void walkWraps();
    void walkFromStart_data();
    void walkFromStart();
    void walkSkips_data();
    void walkSkips();
    void walkWithNothingToHover();
    void hoverMovesTheIcon();
    void pushReportsTheHoveredId();
    void activeIdOutOfRangeChangesNothing_data();
    void activeIdOutOfRangeChangesNothing();
    void exclusiveCheckFollowsTheActivePage();
};

void TestOxDialButtonGroup::keysGiveTheLitPicture()
{
    KeyRow row(10);
    QCOMPARE(row.buttons.at(5)->hoverIcon(), QStringLiteral(":/images/tonvik.sender.checked.png"));
    QCOMPARE(row.bar.buttonAt(5), row.buttons.at(5));
    // Ids run from 0 to 9 here, so 10 is one past the last and finds no button.
    QCOMPARE(row.bar.buttonAt(10), nullptr);
    QCOMPARE(row.bar.id(row.buttons.at(8)), 8);
}

void TestOxDialButtonGroup::walkWraps()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, delta);
    QFETCH(int, expected);

    KeyRow row(count);
    row.bar.setCurrentActiveId(from);
    row.bar.onDialDeltaChanged(delta);
    QCOMPARE(row.bar.hoverId(), expected);
    // Turning moves the hover alone; the page stays the active one until setCurrentActiveId() is
    // called.
    QCOMPARE(row.bar.activeId(), from);
}

void TestOxDialButtonGroup::walkFromStart_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    QTest::addRow("+1 before any page hovers the first key") << 1 << 0;
    // With nothing hovered the start counts as -1. A step forward gives 0, but a step back must
    // give 9; plain arithmetic modulo 10 would turn -2 into 8.
    QTest::addRow("-1 before any page hovers the last key") << -1 << 9;
}

void TestOxDialButtonGroup::walkFromStart()
{
    QFETCH(int, delta);
    QFETCH(int, expected);
    KeyRow row(10);
    row.bar.onDialDeltaChanged(delta);
    QCOMPARE(row.bar.hoverId(), expected);
}

void TestOxDialButtonGroup::walkSkips_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("startHover");  // -1: start at the active key
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<QList<int>>("disabled");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");

    // Key 0 is active and the hover stands on 9. One step up wraps to 0, which is checked, then
    // meets the hidden 1 and stops on 2.
    QTest::addRow("checked and hidden keys are skipped, wrapping")
        << 0 << 9 << QList<int>{1} << QList<int>{} << 1 << 2;
    // From the active key 3 one step down passes the disabled 2 and the hidden 1, and lands on 0.
    QTest::addRow("disabled Stop and hidden Pause skipped going down")
        << 3 << -1 << QList<int>{1} << QList<int>{2} << -1 << 0;
    QTest::addRow("hidden Back skipped going up") << 6 << 7 << QList<int>{8} << QList<int>{} << 1 << 9;
    // From 4 the keys 5, 6 and 7 are all out of play, so a single step reaches 8.
    QTest::addRow("several in a row skipped") << 4 << -1 << QList<int>{5, 7} << QList<int>{6} << 1 << 8;
}

void TestOxDialButtonGroup::walkSkips()
{
    QFETCH(int, active);
    QFETCH(int, startHover);
    QFETCH(QList<int>, hidden);
    QFETCH(QList<int>, disabled);
    QFETCH(int, delta);
    QFETCH(int, expected);

    KeyRow row(10);
    for (int id : hidden)
        row.buttons.at(id)->hide();
    for (int id : disabled)
        row.buttons.at(id)->setEnabled(false);
    row.bar.setCurrentActiveId(active);
    // The keys are already hidden or disabled here, so this walk skips them too. It ends only if
    // startHover is a key the walk can reach: for the first row it goes 2, 3 and so on up to 9.
    if (startHover >= 0) {
        // Walk the hover to its start one step at a time.
        while (row.bar.hoverId() != startHover)
            row.bar.onDialDeltaChanged(1);
    }
    row.bar.onDialDeltaChanged(delta);
    QCOMPARE(row.bar.hoverId(), expected);
}

void TestOxDialButtonGroup::walkWithNothingToHover()
{
    // Key 0 is the active one, 1 is hidden and 2 is disabled, so no key qualifies. The search has
    // to give up after looking at them instead of circling for ever.
    KeyRow row(3);
    row.buttons.at(1)->hide();
    row.buttons.at(2)->setEnabled(false);
    row.bar.setCurrentActiveId(0);

    QSignalSpy clicked(&row.bar, &QButtonGroup::idClicked);
    row.bar.onDialDeltaChanged(1);  // must return
    for (OxRadioButton* button : qAsConst(row.buttons))
        QVERIFY(button->icon().isNull());
    // After a turn that found no key, a push stays silent.
    row.bar.onDialPushed();
    QCOMPARE(clicked.count(), 0);

    // Once a key qualifies again the walk finds it.
    row.buttons.at(2)->setEnabled(true);
    row.bar.onDialDeltaChanged(1);
    QCOMPARE(row.bar.hoverId(), 2);
    row.bar.onDialPushed();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 2);
}

void TestOxDialButtonGroup::hoverMovesTheIcon()
{
    KeyRow row(10);
    row.bar.setCurrentActiveId(3);
    // The active key is shown by its check mark, not by a hover icon.
    QVERIFY(row.buttons.at(3)->icon().isNull());

    row.bar.onDialDeltaChanged(1);
    QVERIFY(!row.buttons.at(4)->icon().isNull());
    // Id 4 is the alarm key. The picture is loaded straight from the resources and brought to the
    // same pixel format as the icon, so the two compare pixel by pixel.
    const QImage alarmLit(QStringLiteral(":/images/tonvik.alarm.checked.png"));
    QVERIFY2(!alarmLit.isNull(), "the key pictures must be in the resource bundle");
    QCOMPARE(pictureOf(row.buttons.at(4)->icon()),
             alarmLit.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    row.bar.onDialDeltaChanged(1);
    QVERIFY(row.buttons.at(4)->icon().isNull());
    QVERIFY(!row.buttons.at(5)->icon().isNull());
    QVERIFY(row.buttons.at(3)->isChecked());  // un-hovering leaves the active key checked
    QVERIFY(!row.buttons.at(4)->isChecked());

    // A new page drops the hover icon.
    row.bar.setCurrentActiveId(7);
    QVERIFY(row.buttons.at(5)->icon().isNull());
    QVERIFY(row.buttons.at(7)->isChecked());
    QVERIFY(!row.buttons.at(3)->isChecked());
}

void TestOxDialButtonGroup::pushReportsTheHoveredId()
{
    KeyRow row(10);
    QSignalSpy clicked(&row.bar, &QButtonGroup::idClicked);

    // A push before any turn or page is still reported, with the id -1.
    row.bar.onDialPushed();  // nothing hovered yet
    row.bar.setCurrentActiveId(3);
    row.bar.onDialPushed();  // the active page's own key
    row.bar.onDialDeltaChanged(-1);
    row.bar.onDialPushed();
    // A touch on a key comes out of the same signal as a dial push, so a listener needs to handle
    // just one.
    QTest::mouseClick(row.buttons.at(6), Qt::LeftButton);

    QCOMPARE(TonvikTest::valuesOf<int>(clicked), QList<int>({-1, 3, 2, 6}));
    QVERIFY(!row.buttons.at(2)->isChecked());  // a push checks nothing itself
}

void TestOxDialButtonGroup::activeIdOutOfRangeChangesNothing_data()
{
    QTest::addColumn<int>("id");
    QTest::addRow("one past the last") << 10;
    QTest::addRow("negative") << -1;
}

void TestOxDialButtonGroup::activeIdOutOfRangeChangesNothing()
{
    QFETCH(int, id);
    KeyRow row(10);
    row.bar.setCurrentActiveId(3);
    // Moves the hover off the active key first. Otherwise an invalid id that reset the hover to
    // the active key would go unnoticed.
    row.bar.onDialDeltaChanged(1);
    row.bar.setCurrentActiveId(id);
    QCOMPARE(row.bar.activeId(), 3);
    QCOMPARE(row.bar.hoverId(), 4);
    QVERIFY(row.buttons.at(3)->isChecked());
    QVERIFY(!row.buttons.at(4)->icon().isNull());
}

void TestOxDialButtonGroup::exclusiveCheckFollowsTheActivePage()
{
    KeyRow row(10);
    QVERIFY(row.bar.exclusive());
    row.bar.setCurrentActiveId(0);
    // Taking the hover away from the checked key must not clear its check mark, even when nothing
    // else is checked.
    row.buttons.at(0)->unHover();
    QVERIFY(row.buttons.at(0)->isChecked());
    row.bar.setCurrentActiveId(9);
    // The group is exclusive, so checking key 9 also unchecks key 0.
    QCOMPARE(row.bar.checkedId(), 9);
}

TONVIK_TEST_MAIN(TestOxDialButtonGroup)
#include "tst_oxdialbuttongroup.moc"
