#pragma once

// What a signal carried, read from its spy as one list.

#include <QList>
#include <QSignalSpy>

namespace TonvikTest {
// The first argument of every emission the spy caught, in order, as T.
template <typename T> QList<T> valuesOf(const QSignalSpy& spy)
{
    QList<T> values;
    for (const QList<QVariant>& arguments : spy)
        values << arguments.at(0).value<T>();
    return values;
}
}  // namespace TonvikTest
