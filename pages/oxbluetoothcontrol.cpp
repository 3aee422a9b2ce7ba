/*
 * Lists the Bluetooth devices a search finds and pairs the machine with the entry the user
 * activates. The scan button starts and stops the search, and each device found reaches addDevice,
 * which adds a coloured row. Activating a row sends a pairing request for its stored address and
 * remembers that address in _pendingPairing. The answer comes later as a signal, either a finished
 * pairing or an error, and both recolour the rows through colourEntries.
 */
#include "pages/oxbluetoothcontrol.h"

#include <QDebug>
#include <QListWidgetItem>

namespace {
bool isPaired(QBluetoothLocalDevice::Pairing pairing)
{
    return pairing == QBluetoothLocalDevice::Paired || pairing == QBluetoothLocalDevice::AuthorizedPaired;
}
}  // namespace

OxBlueToothControl::OxBlueToothControl(QWidget* parent, QSettings* settings) : OxListControl(parent, settings)
{
    Ui_OxBlueToothControl::setupUi(this);
    setHeaderText(QStringLiteral("Bluetooth "));
    contentView()->resize(790, 130);

    _localDevice.powerOn();
    _localDevice.setHostMode(QBluetoothLocalDevice::HostDiscoverable);

    // The form checked the button before this connection exists, so no search starts yet.
    connect(_buttonScan, &QPushButton::toggled, this, &OxBlueToothControl::onScanToggled);
    connect(&_discoveryAgent, &QBluetoothDeviceDiscoveryAgent::finished, this,
            &OxBlueToothControl::onSearchFinished);
    connect(&_discoveryAgent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
            &OxBlueToothControl::addDevice);
    connect(&_localDevice, &QBluetoothLocalDevice::pairingFinished, this, &OxBlueToothControl::pairingDone);
    connect(&_localDevice, &QBluetoothLocalDevice::error, this, &OxBlueToothControl::onLocalDeviceError);
}

void OxBlueToothControl::onShow() {}

void OxBlueToothControl::onHide()
{
    stopSearch();
}

void OxBlueToothControl::onScanToggled(bool checked)
{
    if (checked) {
        startSearch();
        _buttonScan->setText(QStringLiteral("scanning..."));
    } else {
        stopSearch();
        _buttonScan->setText(QStringLiteral("start scan"));
    }
}

void OxBlueToothControl::onSearchFinished()
{
    // Unchecking a checked button emits toggled, so onScanToggled(false) runs from here and calls
    // stopSearch as well.
    _buttonScan->setChecked(false);
    _buttonScan->setText(QStringLiteral("start scan"));
}

void OxBlueToothControl::addDevice(const QBluetoothDeviceInfo& info)
{
    const QString name = info.name();
    QListWidget* list = contentView();
    for (int row = 0; row < list->count(); ++row) {
        // The name alone decides: a second device with a known name adds no row, and the row keeps
        // the first one's address. A device found again also keeps its colour, such as red after a
        // failed pairing.
        if (list->item(row)->text() == name)
            return;
    }
    createItem(name, info.address().toString());
    const bool paired = isPaired(pairingStatus(info.address()));
    // Takes the last row as the new one, so createItem has to append; a sorted list would get the
    // wrong row coloured.
    list->item(list->count() - 1)->setForeground(paired ? Qt::green : Qt::white);
}

void OxBlueToothControl::onItemActivated(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString address = item->data(BodyRole).toString();
    qDebug().noquote().nospace() << "BT Pair device: " << address;
    // Set before the request goes out, because the error signal carries no address and
    // onLocalDeviceError can only take it from here.
    _pendingPairing = address;
    requestPairing(QBluetoothAddress(address));
}

void OxBlueToothControl::pairingDone(const QBluetoothAddress& address, QBluetoothLocalDevice::Pairing pairing)
{
    const QString text = address.toString();
    // An answer for another address leaves the waiting request in place, though its own rows are
    // still coloured below.
    if (text == _pendingPairing)
        _pendingPairing.clear();
    colourEntries(text, isPaired(pairing) ? Qt::green : Qt::red);
}

// Qt reports some failed requests (no adapter, an address it cannot use) as an error instead of
// a finished pairing; they show red all the same.
void OxBlueToothControl::onLocalDeviceError(QBluetoothLocalDevice::Error error)
{
    // clear() leaves a null string, so null means no request is waiting and the error belongs to
    // no row.
    if (error != QBluetoothLocalDevice::PairingError || _pendingPairing.isNull())
        return;
    colourEntries(_pendingPairing, Qt::red);
    _pendingPairing.clear();
}

void OxBlueToothControl::colourEntries(const QString& address, const QColor& colour)
{
    if (address.isEmpty())  // every text contains the empty one
        return;
    QListWidget* list = contentView();
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        // A row matches when its body contains the address, and the loop goes on so that every
        // matching row changes.
        if (item->data(BodyRole).toString().contains(address))
            item->setForeground(colour);
    }
}

void OxBlueToothControl::startSearch()
{
    _discoveryAgent.start();
}

void OxBlueToothControl::stopSearch()
{
    _discoveryAgent.stop();
}

QBluetoothLocalDevice::Pairing OxBlueToothControl::pairingStatus(const QBluetoothAddress& address) const
{
    return _localDevice.pairingStatus(address);
}

void OxBlueToothControl::requestPairing(const QBluetoothAddress& address)
{
    _localDevice.requestPairing(address, QBluetoothLocalDevice::Paired);
}

// Its meta-object here rather than with the other pages: a program that never opens the page
// does not take the page, nor the Bluetooth library, into its link.
#include "moc_oxbluetoothcontrol.cpp"
