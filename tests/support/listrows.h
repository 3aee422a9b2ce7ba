#pragma once

// The rows of a list page's view as tests look them up.

#include <QListWidget>
#include <QString>

namespace TonvikTest {
// The row whose body (the list pages keep it in Qt::UserRole + 1) is body, or null.
inline QListWidgetItem* itemWithBody(const QListWidget* view, const QString& body)
{
    for (int row = 0; row < view->count(); ++row) {
        if (view->item(row)->data(Qt::UserRole + 1).toString() == body)
            return view->item(row);
    }
    return nullptr;
}
}  // namespace TonvikTest
