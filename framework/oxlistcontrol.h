#pragma once

#include "app/oxurl.h"
#include "framework/oxbasecontrol.h"
#include "ui_oxlistcontrol.h"

class QListWidgetItem;

// Base of the pages that offer a list to choose from: the dial moves the selected row, a push
// or a touch reports the entry (title and the body kept in role Qt::UserRole + 1).
class OxListControl : public OxBaseControl, private Ui_OxListControl
{
    Q_OBJECT
    Q_DISABLE_COPY(OxListControl)

public:
    static constexpr int BodyRole = Qt::UserRole + 1;

    OxListControl(QWidget* parent, QSettings* settings);

    QListWidget* contentView() const { return _contentView; }
    int currentRow() const { return _currentRow; }

public slots:
    virtual void onItemActivated(QListWidgetItem* item);
    void onDialPushed() override;
    void onDialDeltaChanged(int delta) override;
    virtual void createItem(const QString& title, const QString& body);

signals:
    void entryActivated(OxUrl item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Fills the list with the entries, then selects the remembered row brought into range.
    void showEntries(const QList<OxUrl>& entries);

    // The row the dial points at; survives refills of the list.
    int _currentRow = 0;

private:
    void onViewItemTouched(QListWidgetItem* item);

    // Where the style activates items on a single click, one touch delivers itemClicked and
    // itemActivated, and a double tap its double click: the page acts once per touch, so a
    // station is not opened twice.
    bool _pressActedOn = false;
};
