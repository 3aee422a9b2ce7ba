#include "dial/oxdummydialdialog.h"
#include "dial/oxdummypushdial.h"
#include "support/testmain.h"

#include <QDial>
#include <QPushButton>
#include <QTimer>

namespace {
QList<int> steps(const QSignalSpy& spy)
{
    QList<int> result;
    for (const QList<QVariant>& arguments : spy)
        result << arguments.at(0).toInt();
    return result;
}
}  // namespace

class TestOxDummyDial : public QObject
{
    Q_OBJECT

private slots:
    void pushDialForm()
    {
        OxDummyPushDial pushDial;
        QCOMPARE(pushDial.pushButton()->text(), QStringLiteral("click me!"));
        QCOMPARE(pushDial.pushButton()->geometry(), QRect(10, 85, 70, 40));
        QCOMPARE(pushDial.dial()->geometry(), QRect(0, -3, 90, 90));
        QVERIFY(pushDial.dial()->wrapping());
        QCOMPARE(pushDial.dial()->minimum(), 0);
        QCOMPARE(pushDial.dial()->maximum(), 99);
    }

    // Actions on one dial: "=N" sets the value, Up/Down/PgUp/PgDn are keys pressed on the dial.
    void stepRule_data()
    {
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QList<int>>("expected");
        QTest::addRow("0 to 1: +1") << "=1" << QList<int>{1};
        QTest::addRow("0 to 10 in one page step: +1") << "PgUp" << QList<int>{1};
        QTest::addRow("one step per change, whatever its size") << "=30 =31 =5" << QList<int>{1, 1, -1};
        QTest::addRow("keys each way") << "Up Up Down" << QList<int>{1, 1, -1};
        QTest::addRow("99 to 0 goes on forwards: +1") << "=40 =80 =99 =0" << QList<int>{1, 1, 1, 1};
        QTest::addRow("0 to 99 goes back: -1") << "=99" << QList<int>{-1};
        QTest::addRow("turning up past the top keeps +1")
            << "=40 =80 =98 Up Up Up" << QList<int>{1, 1, 1, 1, 1, 1};
        QTest::addRow("turning down past 0 keeps -1") << "Down Down" << QList<int>{-1, -1};
        QTest::addRow("page step down past 0: -1") << "=3 PgDn" << QList<int>{1, -1};
    }

    void stepRule()
    {
        QFETCH(QString, actions);
        QFETCH(QList<int>, expected);
        OxDummyDialDialog dialog;
        QDial* dial = dialog.leftDial()->dial();
        QSignalSpy left(&dialog, &OxDummyDialDialog::leftDeltaChanged);
        QSignalSpy right(&dialog, &OxDummyDialDialog::rightDeltaChanged);
        const QMap<QString, Qt::Key> keys = {
            {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}, {"PgUp", Qt::Key_PageUp}, {"PgDn", Qt::Key_PageDown}};
        for (const QString& action : actions.split(' ')) {
            if (action.startsWith('='))
                dial->setValue(action.mid(1).toInt());
            else
                QTest::keyClick(dial, keys.value(action));
        }
        QCOMPARE(steps(left), expected);
        QVERIFY(right.isEmpty());
    }

    void rightDialStepsOnItsOwn()
    {
        OxDummyDialDialog dialog;
        QSignalSpy left(&dialog, &OxDummyDialDialog::leftDeltaChanged);
        QSignalSpy right(&dialog, &OxDummyDialDialog::rightDeltaChanged);
        dialog.leftDial()->dial()->setValue(50);
        dialog.rightDial()->dial()->setValue(20);
        dialog.rightDial()->dial()->setValue(10);
        QCOMPARE(steps(left), QList<int>({1}));
        QCOMPARE(steps(right), QList<int>({1, -1}));
    }

    void pushButtonsStepNothing()
    {
        OxDummyDialDialog dialog;
        dialog.show();
        QSignalSpy left(&dialog, &OxDummyDialDialog::leftDeltaChanged);
        QSignalSpy right(&dialog, &OxDummyDialDialog::rightDeltaChanged);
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
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!dialog.isVisible());
    }
};

TONVIK_TEST_MAIN(TestOxDummyDial)
#include "tst_oxdummydial.moc"
