/*
 * Checks the parts that the dial widgets are built on, without any window. These are the wrap rule
 * of oxWrapIndex(), the bounding of OxRangeValue, the log lines of the base OxDialHandler, and the
 * input flag of OxDialWidget with the pen that goes with it. The wrap cases come from the same
 * shared table that the tests of the button bar and the dial page use, so all three are held to
 * one rule.
 */
#include "framework/oxdialwidget.h"
#include "support/testmain.h"
#include "support/wrapcases.h"

#include <QtTest>

namespace {
// Global because a Qt message handler is a plain function and has nowhere to carry a pointer to
// the test.
QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages.append(message);
}

// Records the debug lines written while it lives.
class MessageCapture
{
public:
    MessageCapture()
    {
        capturedMessages.clear();
        _previous = qInstallMessageHandler(captureMessage);
    }
    // Puts the earlier handler back even if a check returns early. The captured lines stay in the
    // list and can be read afterwards.
    ~MessageCapture() { qInstallMessageHandler(_previous); }

private:
    QtMessageHandler _previous;
};
}  // namespace

class TestOxDialWidget : public QObject
{
    Q_OBJECT

private slots:
    void wrapRule_data() { TonvikTest::addWrapCases(); }
    void wrapRule();
    void wrapFromStartState_data();
    void wrapFromStartState();

    void rangeValue_data();
    void rangeValue();

    void baseHandlerLogsOneLinePerInput();
    void dialInputFlagAndPen();
};

void TestOxDialWidget::wrapRule()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, delta);
    QFETCH(int, expected);
    QCOMPARE(oxWrapIndex(from, delta, count), expected);
}

void TestOxDialWidget::wrapFromStartState_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    // The index -1 means that nothing is chosen yet. Going forward it counts as the place before
    // the first, so +3 gives 2; going back by one gives the last, 9.
    QTest::addRow("+1 from nothing goes to first") << 1 << 0;
    QTest::addRow("-1 from nothing goes to last") << -1 << 9;
    QTest::addRow("+3 from nothing") << 3 << 2;
}

void TestOxDialWidget::wrapFromStartState()
{
    QFETCH(int, delta);
    QFETCH(int, expected);
    QCOMPARE(oxWrapIndex(-1, delta, 10), expected);
}

void TestOxDialWidget::rangeValue_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("preset");  // value set before the range, -1000 for none
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("expected");

    QTest::addRow("150 bounded to 99") << 0 << 99 << -1000 << 150 << 99;
    QTest::addRow("-3 bounded to 0") << 0 << 99 << -1000 << -3 << 0;
    QTest::addRow("inside stays") << 0 << 99 << -1000 << 42 << 42;
    // From 10 to 5 no value fits. The lower bound is applied last, so 7 becomes 10.
    QTest::addRow("reversed range gives the lower bound") << 10 << 5 << -1000 << 7 << 10;
    // Setting the value it already has does nothing, so 50 stays although the range now ends at
    // 20. Any other value, such as 51 in the next row, is bounded.
    QTest::addRow("same value outside a narrowed range is kept") << 0 << 20 << 50 << 50 << 50;
    QTest::addRow("new value is bounded by the narrowed range") << 0 << 20 << 50 << 51 << 20;
}

void TestOxDialWidget::rangeValue()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, preset);
    QFETCH(int, set);
    QFETCH(int, expected);

    OxRangeValue value;
    QCOMPARE(value.value(), 0);
    QCOMPARE(value.rangeFrom(), 0);
    QCOMPARE(value.rangeTo(), 99);
    // Set before the range changes, while the default range of 0 to 99 still lets 50 through.
    if (preset != -1000)
        value.setValue(preset);
    value.setRange(from, to);
    QCOMPARE(value.rangeFrom(), from);
    QCOMPARE(value.rangeTo(), to);
    if (preset != -1000)
        QCOMPARE(value.value(), preset);  // a new range does not re-bound the value
    value.setValue(set);
    QCOMPARE(value.value(), expected);
}

void TestOxDialWidget::baseHandlerLogsOneLinePerInput()
{
    OxDialHandler handler;
    QVERIFY(handler.acceptDial());
    {
        // The inner block ends the capture before the comparison, so nothing the test framework
        // prints can get into the list.
        MessageCapture capture;
        handler.onDialPushed();
        handler.onDialDeltaChanged(3);
        handler.onDialDeltaChanged(-1);
    }
    // One line for each call, not for each step: a turn by 3 logs once, and the amount is not in
    // the text.
    QCOMPARE(capturedMessages,
             QStringList({"BASE OxDialHandler::onDialPushed", "BASE OxDialHandler::onDialDeltaChanged",
                          "BASE OxDialHandler::onDialDeltaChanged"}));
}

void TestOxDialWidget::dialInputFlagAndPen()
{
    OxDialWidget widget;
    QVERIFY(!widget.isHighlighted());
    QVERIFY(!widget.hasDialInput());
    // Compares addresses, so getPen() must return one of the shared pens itself and not a copy.
    QCOMPARE(&widget.getPen(), &OxDialWidget::MarkPen1);
    widget.toggleDialInput();
    QVERIFY(widget.hasDialInput());
    QCOMPARE(&widget.getPen(), &OxDialWidget::MarkPen2);
    widget.toggleDialInput();
    QVERIFY(!widget.hasDialInput());

    QCOMPARE(OxDialWidget::MarkPen1.color(), QColor(Qt::white));
    QCOMPARE(OxDialWidget::MarkPen2.color(), QColor(Qt::darkRed));
    QCOMPARE(OxDialWidget::MarkPen1.widthF(), 4.0);
}

TONVIK_TEST_MAIN(TestOxDialWidget)
#include "tst_oxdialwidget.moc"
