#include "framework/oxlistcontrol.h"

#include <QListWidgetItem>

OxListControl::OxListControl(QWidget* parent, QSettings* settings) : OxBaseControl(parent, settings)
{
    _currentRow = 0;
    Ui_OxListControl::setupUi(this);
    _contentView->setFocus();
    setAcceptDial(true);
    _contentView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(_contentView, &QListWidget::itemClicked, this, &OxListControl::onItemActivated);
    connect(_contentView, &QListWidget::itemActivated, this, &OxListControl::onItemActivated);
}

void OxListControl::createItem(const QString& title, const QString& body)
{
    auto* item = new QListWidgetItem(title, _contentView, QListWidgetItem::Type);
    item->setData(BodyRole, body);
}

void OxListControl::onDialDeltaChanged(int delta)
{
    const int rows = _contentView->count();
    if (rows == 0)
        return;
    _currentRow = oxWrapIndex(_currentRow, delta, rows);
    _contentView->setCurrentRow(_currentRow, QItemSelectionModel::ClearAndSelect);
}

void OxListControl::onDialPushed()
{
    // An empty list, or a remembered row past the end after a refill, has nothing to play.
    if (QListWidgetItem* item = _contentView->item(_currentRow))
        onItemActivated(item);
}

void OxListControl::onItemActivated(QListWidgetItem* item)
{
    const QString body = item->data(BodyRole).toString();
    const OxUrl entry(item->text(), body);
    // The activated item's own row: after a refill the list has no current row until the dial
    // turns, and a push must not make the page forget where it points.
    _currentRow = _contentView->row(item);
    emit entryActivated(entry);
}
