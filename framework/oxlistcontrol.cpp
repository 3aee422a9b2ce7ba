#include "framework/oxlistcontrol.h"

#include <QEvent>
#include <QListWidgetItem>

OxListControl::OxListControl(QWidget* parent, QSettings* settings) : OxBaseControl(parent, settings)
{
    _currentRow = 0;
    Ui_OxListControl::setupUi(this);
    _contentView->setFocus();
    setAcceptDial(true);
    _contentView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row is one line in one font: the first frame need not measure 10 000 of them, and a
    // long name is elided instead of growing a horizontal scroll bar.
    _contentView->setUniformItemSizes(true);
    connect(_contentView, &QListWidget::itemClicked, this, &OxListControl::onViewItemTouched);
    connect(_contentView, &QListWidget::itemActivated, this, &OxListControl::onViewItemTouched);
    _contentView->installEventFilter(this);
    _contentView->viewport()->installEventFilter(this);
}

bool OxListControl::eventFilter(QObject* watched, QEvent* event)
{
    // A double tap acts once as well: its second press comes as a double click, and lands on a
    // list that the first tap may have changed already (a folder opened, another page fading in).
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        if (watched == _contentView || watched == _contentView->viewport())
            _pressActedOn = false;
        break;
    default:
        break;
    }
    return OxBaseControl::eventFilter(watched, event);
}

void OxListControl::onViewItemTouched(QListWidgetItem* item)
{
    if (_pressActedOn || !item)
        return;
    _pressActedOn = true;
    onItemActivated(item);
}

void OxListControl::showEntries(const QList<OxUrl>& entries)
{
    for (const OxUrl& entry : entries)
        createItem(entry.title, entry.url);
    const int rows = _contentView->count();
    if (rows == 0)
        return;
    _currentRow = qMin(_currentRow, rows - 1);
    _contentView->setCurrentRow(_currentRow, QItemSelectionModel::ClearAndSelect);
}

void OxListControl::createItem(const QString& title, const QString& body)
{
    // Filled before it joins the list: an item made inside the list looks itself up in the whole
    // list on every change, which makes a fill of n rows cost n * n.
    auto* item = new QListWidgetItem(title, nullptr, QListWidgetItem::Type);
    item->setData(BodyRole, body);
    _contentView->addItem(item);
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
