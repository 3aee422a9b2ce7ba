/*
 * Fills the current test's data table with dial steps and the index each must land on.
 */
#include "support/wrapcases.h"

#include <QtTest>

namespace TonvikTest {

void addWrapCases()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");

    QTest::addRow("+1 inside") << 10 << 3 << 1 << 4;
    QTest::addRow("-1 inside") << 10 << 3 << -1 << 2;
    QTest::addRow("+1 from last wraps to first") << 10 << 9 << 1 << 0;
    QTest::addRow("-1 from first wraps to last") << 10 << 0 << -1 << 9;
    QTest::addRow("+1 from last of 5 wraps to first") << 5 << 4 << 1 << 0;
    QTest::addRow("-1 from first of 5 wraps to last") << 5 << 0 << -1 << 4;
    // The sum is 0 - 7 = -7, and C++ gives -7 % 5 = -2. A negative remainder goes to the last
    // index, 4, where a mathematical modulo would give 3.
    QTest::addRow("-7 from 0 of 5 (remainder -2) goes to last") << 5 << 0 << -7 << 4;
    QTest::addRow("-5 from 0 of 3 (remainder -2) goes to last") << 3 << 0 << -5 << 2;
    QTest::addRow("-23 from 1 of 10 (remainder -2) goes to last") << 10 << 1 << -23 << 9;
    QTest::addRow("-3 from 4 of 10 lands inside") << 10 << 4 << -3 << 1;
    // 2 + 12 = 14 and 14 % 5 = 4: past the end, the remainder itself is the index.
    QTest::addRow("+12 from 2 of 5 wraps past the end") << 5 << 2 << 12 << 4;
    QTest::addRow("+1 of 2 wraps") << 2 << 1 << 1 << 0;
    QTest::addRow("-2 from 1 of 3 (remainder -1) goes to last") << 3 << 1 << -2 << 2;
}

}  // namespace TonvikTest
