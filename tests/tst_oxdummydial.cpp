#include "dial/oxdummydialdialog.h"
#include "dial/oxdummypushdial.h"
#include "support/spyvalues.h"
#include "support/testmain.h"

#include <QDial>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <cmath>

using TonvikTest::valuesOf;

class TestOxDummyDial : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Loaded before any test runs, because one row of buttonTextFits() asks for this family by
        // name. A font that cannot be loaded gives -1.
        QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/SelznickRemixNF.ttf")) >= 0);
    }

    void pushDialForm()
    {
        OxDummyPushDial pushDial;
        QCOMPARE(pushDial.pushButton()->text(), QStringLiteral("click me!"));
        QCOMPARE(pushDial.pushButton()->geometry(), QRect(10, 85, 70, 40));
        QCOMPARE(pushDial.dial()->geometry(), QRect(0, -3, 90, 90));
        // With wrapping on, the dial has no stop: turning on from 99 comes round to 0.
        QVERIFY(pushDial.dial()->wrapping());
        QCOMPARE(pushDial.dial()->minimum(), 0);
        QCOMPARE(pushDial.dial()->maximum(), 99);
    }

    // The whole "click me!" stands inside the button's border and padding, in whatever default
    // font a platform gives the program.
    void buttonTextFits_data()
    {
        QTest::addColumn<QString>("family");  // empty: the program's default
        QTest::addColumn<qreal>("points");    // 0: the default's size
        QTest::addRow("the default font") << QString() << 0.0;
        QTest::addRow("the default family at 9 pt") << QString() << 9.0;
        QTest::addRow("the default family at 16 pt") << QString() << 16.0;
        QTest::addRow("another family at 16 pt") << "Selznick Remix NF" << 16.0;
    }

    void buttonTextFits()
    {
        QFETCH(QString, family);
        QFETCH(qreal, points);
        const QFont before = QApplication::font();
        QFont font = before;
        if (!family.isEmpty())
            font.setFamily(family);
        if (points > 0)
            font.setPointSizeF(points);
        QApplication::setFont(font);
        OxDummyPushDial pushDial;
        // Restored before the first check, because a failed check leaves the function at once and
        // would pass the changed font on to the later tests. The push dial has been built by now
        // and must keep the font it chose.
        QApplication::setFont(before);
        QPushButton* button = pushDial.pushButton();
        // The style sheet is applied when a widget is polished, which normally waits until it is
        // shown. This button never is, and without the call its font and contents would be read
        // too early.
        button->ensurePolished();
        if (!family.isEmpty())
            QCOMPARE(button->font().family(), family);
        // The style needs the button's state and rectangle in an option to work out the contents
        // area.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The button is 70 wide and loses 2 + 5 pixels on each side, which leaves 56 for the text.
        QCOMPARE(contents.width(), 70 - 2 * (2 + 5));  // the style sheet's border and padding
        const QFontMetrics metrics(button->font());
        QVERIFY2(metrics.horizontalAdvance(button->text()) <= contents.width(),
                 qPrintable(QStringLiteral("%1 px of %2 px in %3 at %4 pt")
                                .arg(metrics.horizontalAdvance(button->text()))
                                .arg(contents.width())
                                .arg(button->font().family())
                                .arg(button->font().pointSizeF())));
        QVERIFY(metrics.height() <= contents.height());
        QVERIFY(button->font().pointSizeF() >= 6.0);  // still legible
        // Shrunk no further than it must: half a point larger would not fit.
        if (button->font().pointSizeF() < font.pointSizeF()) {
            // Runs only if the button's font came out smaller than the one asked for. Together
            // with the width check above it pins the size to within half a point of the largest
            // that fits.
            QFont larger = button->font();
            larger.setPointSizeF(larger.pointSizeF() + 0.5);
            QVERIFY(QFontMetrics(larger).horizontalAdvance(button->text()) > contents.width());
        }
    }

    // Actions on one dial: "=N" sets the value; Up, Down, PgUp, PgDn, Home and End are keys
    // pressed on it; "@D" is a click on the face D degrees clockwise from the top (the face holds
    // 0 and 99 at the bottom, 50 at the top); "drag:D1,D2,..." presses at D1 and moves through the
    // others; WheelUp and WheelDown turn the mouse wheel one notch.
    void stepRule_data()
    {
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QList<int>>("expected");
        QTest::addRow("0 to 1: +1") << "=1" << QList<int>{1};
        // A page step changes the value by 10 at once, but is one change and so one step.
        QTest::addRow("0 to 10 in one page step: +1") << "PgUp" << QList<int>{1};
        // From 30 to 31 and from 31 down to 5 each give a single step; only the direction counts.
        QTest::addRow("one step per change, whatever its size") << "=30 =31 =5" << QList<int>{1, 1, -1};
        QTest::addRow("keys each way") << "Up Up Down" << QList<int>{1, 1, -1};
        // By the numbers 99 to 0 is a fall, but on a wrapping dial it is the next position, so it
        // counts as forwards.
        QTest::addRow("99 to 0 goes on forwards: +1") << "=40 =80 =99 =0" << QList<int>{1, 1, 1, 1};
        // The reverse case: from 0 the value 99 is the position just behind.
        QTest::addRow("0 to 99 goes back: -1") << "=99" << QList<int>{-1};
        // Only a move between the ends is read as a wrap. From 0 to 70 is up and from 70 to 10 is
        // down, although the way around the ends would be shorter in both cases.
        QTest::addRow("a jump of more than half the range is no wrap") << "=70 =10" << QList<int>{1, -1};
        QTest::addRow("turning up past the top keeps +1")
            << "=40 =80 =98 Up Up Up" << QList<int>{1, 1, 1, 1, 1, 1};
        QTest::addRow("turning down past 0 keeps -1") << "Down Down" << QList<int>{-1, -1};
        QTest::addRow("page steps across the ends keep their way") << "=3 PgDn PgUp" << QList<int>{1, -1, 1};
        // The same change from 0 to 99 as in "=99" above, yet the opposite step: the End key says
        // which way it goes, so the values alone cannot decide it.
        QTest::addRow("End is a forward step, from 0 too") << "End =30 End" << QList<int>{1, -1, 1};
        // The first step is 0 to 99 by value, which is back. Home then goes from 99 to 0, which by
        // value alone would be forwards, but the key makes it another step back.
        QTest::addRow("Home is a backward step, from 99 too") << "=99 Home" << QList<int>{-1, -1};
        // The clicks land near 75, 25 and 53. Each is judged by whether the value rose or fell,
        // not by the shorter way round.
        QTest::addRow("a click on the far side of the face: the way it jumped")
            << "@90 @270 @10" << QList<int>{1, -1, 1};
        // The press takes the dial from 0 to about 92 and gives the first +1. The moves then pass
        // about 96, the bottom, 4 and 8, and each counts as forwards.
        QTest::addRow("dragging forwards across the ends keeps +1")
            << "drag:150,165,180,195,210" << QList<int>{1, 1, 1, 1, 1};
        // The press at about 8 is a rise from 0, hence the single +1. The moves then go down
        // through the bottom to about 92, and the jump from a low value to a high one still counts
        // as back.
        QTest::addRow("dragging back across the ends keeps -1")
            << "drag:210,195,180,165,150" << QList<int>{1, -1, -1, -1, -1};
        QTest::addRow("the wheel across the ends keeps its way")
            << "=98 WheelUp WheelDown" << QList<int>{1, 1, -1};
    }

    void stepRule()
    {
        QFETCH(QString, actions);
        QFETCH(QList<int>, expected);
        // New for each row, so the left dial starts at 0 and the first action is measured from
        // there.
        OxDummyDialDialog dialog;
        QDial* dial = dialog.leftDial()->dial();
        QSignalSpy left(&dialog, &OxDummyDialDialog::leftDeltaChanged);
        QSignalSpy right(&dialog, &OxDummyDialDialog::rightDeltaChanged);
        const QMap<QString, Qt::Key> keys = {{"Up", Qt::Key_Up},       {"Down", Qt::Key_Down},
                                             {"PgUp", Qt::Key_PageUp}, {"PgDn", Qt::Key_PageDown},
                                             {"Home", Qt::Key_Home},   {"End", Qt::Key_End}};
        // Turns degrees clockwise from the top into a point: x follows the sine and y the negative
        // cosine, since y grows downwards. On a face 90 wide the radius is 36, so 90 degrees gives
        // (81, 45).
        const auto onFace = [dial](const QString& degrees) {
            const double angle = degrees.toDouble() * M_PI / 180.0;
            // Taken as QRectF because the centre of an integer rectangle is rounded, which would
            // shift the points by half a pixel.
            const QPointF centre = QRectF(dial->rect()).center();
            return (centre + 0.4 * dial->width() * QPointF(std::sin(angle), -std::cos(angle))).toPoint();
        };
        for (const QString& action : actions.split(' ')) {
            if (action.startsWith('=')) {
                dial->setValue(action.mid(1).toInt());
            } else if (action.startsWith('@')) {
                QTest::mouseClick(dial, Qt::LeftButton, {}, onFace(action.mid(1)));
            } else if (action.startsWith("drag:")) {
                const QStringList points = action.mid(5).split(',');
                QTest::mousePress(dial, Qt::LeftButton, {}, onFace(points.first()));
                for (const QString& point : points.mid(1)) {
                    // Built by hand to carry the left button as held down; QDial ignores a move
                    // without it.
                    QMouseEvent move(QEvent::MouseMove, onFace(point), Qt::NoButton, Qt::LeftButton, {});
                    QApplication::sendEvent(dial, &move);
                }
                // Released where the last move ended, so the release itself changes nothing and
                // adds no step.
                QTest::mouseRelease(dial, Qt::LeftButton, {}, onFace(points.last()));
            } else if (action.startsWith("Wheel")) {
                const QPointF centre = QRectF(dial->rect()).center();
                // Qt counts wheel turns in eighths of a degree, and a usual notch is 15 degrees,
                // hence 120.
                const int notch = action == "WheelUp" ? 120 : -120;
                QWheelEvent wheel(centre, QPointF(dial->mapToGlobal(centre.toPoint())), QPoint(),
                                  QPoint(0, notch), Qt::NoButton, {}, Qt::NoScrollPhase, false);
                QApplication::sendEvent(dial, &wheel);
            } else {
                // Stops on a misspelt action, which would otherwise press a key that does not
                // exist and only show up as a missing step.
                QVERIFY2(keys.contains(action), qPrintable(action));
                QTest::keyClick(dial, keys.value(action));
            }
        }
        QCOMPARE(valuesOf<int>(left), expected);
        QVERIFY(right.isEmpty());
    }

    void rightDialStepsOnItsOwn()
    {
        OxDummyDialDialog dialog;
        QSignalSpy left(&dialog, &OxDummyDialDialog::leftDeltaChanged);
        QSignalSpy right(&dialog, &OxDummyDialDialog::rightDeltaChanged);
        // Each dial keeps its own last value: 0 to 50 on the left is one step, and 0 to 20 to 10
        // on the right is one up and one down.
        dialog.leftDial()->dial()->setValue(50);
        dialog.rightDial()->dial()->setValue(20);
        dialog.rightDial()->dial()->setValue(10);
        QCOMPARE(valuesOf<int>(left), QList<int>({1}));
        QCOMPARE(valuesOf<int>(right), QList<int>({1, -1}));
    }

    void pushButtonsStepNothing()
    {
        OxDummyDialDialog dialog;
        dialog.show();
        QSignalSpy left(&dialog, &OxDummyDialDialog::leftDeltaChanged);
        QSignalSpy right(&dialog, &OxDummyDialDialog::rightDeltaChanged);
        // A click on the button below a dial is a push, not a turn, so neither delta signal may
        // fire and the value stays put.
        QTest::mouseClick(dialog.leftDial()->pushButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.rightDial()->pushButton(), Qt::LeftButton);
        QVERIFY(left.isEmpty());
        QVERIFY(right.isEmpty());
        QCOMPARE(dialog.leftDial()->dial()->value(), 0);
    }

    void showsBesideTheWindowAndHidesWithIt()
    {
        QWidget window;
        window.resize(400, 300);
        window.move(20, 40);
        OxDummyDialDialog dialog;
        // Called while the window is still hidden. The dialog must wait and appear only once the
        // window does.
        dialog.showBeside(&window);
        QVERIFY(!dialog.isVisible());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(dialog.isVisible());
        QVERIFY(!dialog.frameGeometry().intersects(window.frameGeometry()));
        QVERIFY(dialog.frameGeometry().left() > window.frameGeometry().right());
        QVERIFY(qAbs(dialog.frameGeometry().top() - window.frameGeometry().top()) <= 8);

        // The dialog does not keep the program running once the window is closed.
        QTimer::singleShot(0, &window, &QWidget::close);
        // A limit for the failing case: if the dialog kept the event loop alive, this ends it with
        // code 1 after 20 seconds instead of hanging the test.
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(1); });
        // Both timers fire inside this loop. Closing the window must end it with 0, which happens
        // only if the dialog does not count as a window still open.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!dialog.isVisible());
    }

    // The test screen is 800 x 600: windows that leave less room on their right than the dialog
    // needs. Where the screen has room outside the window the dialog covers none of it; where it
    // has none, it stands at the screen's bottom edge in the middle of the window.
    void staysOnANarrowScreen_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QString>("side");
        // The window covers x from 300 to 699, which leaves 100 pixels on the right and 300 on the
        // left.
        QTest::addRow("room on the left only") << QRect(300, 40, 400, 300) << "left";
        // Ends at 560, so 240 pixels remain on the right, just too few, against 330 on the left.
        QTest::addRow("a few pixels short of room on the right") << QRect(330, 40, 230, 300) << "left";
        // Leaves 200 pixels on either side and 260 below its lower edge at 340.
        QTest::addRow("no room on either side, room below") << QRect(200, 40, 400, 300) << "below";
        // The same width, but the window reaches down to 580. Only the 280 pixels above it are of
        // use.
        QTest::addRow("room above only") << QRect(200, 280, 400, 300) << "above";
        // Nothing is left at the sides, 120 pixels above and 40 below, so the dialog has to cover
        // part of the window.
        QTest::addRow("as wide as the screen, no room above or below") << QRect(0, 120, 800, 440) << "over";
    }

    void staysOnANarrowScreen()
    {
        QFETCH(QRect, window);
        QFETCH(QString, side);
        QWidget host;
        // Sets the area inside the window frame. The checks below use frameGeometry(), which also
        // counts the title bar and borders if the platform draws them.
        host.setGeometry(window);
        OxDummyDialDialog dialog;
        dialog.showBeside(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(dialog.isVisible());
        const QRect area = host.screen()->availableGeometry();
        const QRect frame = host.frameGeometry();
        const QRect placed = dialog.frameGeometry();
        // Guards the test data: on a wider screen the dialog would fit on the right and the row
        // would no longer test its own case.
        QVERIFY2(area.right() - frame.right() - 8 < placed.width(),
                 "the screen must leave too little room on the right");
        const QString where = QStringLiteral("dialog at %1,%2 %3x%4")
                                  .arg(placed.x())
                                  .arg(placed.y())
                                  .arg(placed.width())
                                  .arg(placed.height());
        QVERIFY2(area.contains(placed), qPrintable(where));
        QCOMPARE(placed.intersects(frame), side == "over");
        // The comparisons are strict because right() and bottom() of a QRect name the last pixel
        // inside it; equal values would mean a shared row or column.
        if (side == "left")
            QVERIFY2(placed.right() < frame.left(), qPrintable(where));
        else if (side == "below")
            QVERIFY2(placed.top() > frame.bottom(), qPrintable(where));
        else if (side == "above")
            QVERIFY2(placed.bottom() < frame.top(), qPrintable(where));
        else
            QVERIFY2(placed.bottom() == area.bottom(), qPrintable(where));
        // Above, below and over the window the dialog is centred on it. One pixel is allowed for
        // rounding when the widths differ by an odd number.
        if (side != "left")
            QVERIFY2(qAbs(placed.center().x() - frame.center().x()) <= 1, qPrintable(where));
    }
};

TONVIK_TEST_MAIN(TestOxDummyDial)
#include "tst_oxdummydial.moc"
