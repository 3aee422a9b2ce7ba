#pragma once

#include "framework/oxlistcontrol.h"
#include "ui_oxbluetoothcontrol.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>

// Finds Bluetooth devices and pairs the machine with one: one entry per device name, green when
// paired, red when a pairing failed.
class OxBlueToothControl : public OxListControl, private Ui_OxBlueToothControl
{
    Q_OBJECT
    Q_DISABLE_COPY(OxBlueToothControl)

public:
    OxBlueToothControl(QWidget* parent, QSettings* settings);

public slots:
    void onShow() override;
    void onHide() override;
    void addDevice(const QBluetoothDeviceInfo& info);
    void pairingDone(const QBluetoothAddress& address, QBluetoothLocalDevice::Pairing pairing);
    void onItemActivated(QListWidgetItem* item) override;

protected:
    // The adapter's part, in four calls that a machine without an adapter can stand in for.
    virtual void startSearch();
    virtual void stopSearch();
    virtual QBluetoothLocalDevice::Pairing pairingStatus(const QBluetoothAddress& address) const;
    virtual void requestPairing(const QBluetoothAddress& address);

private slots:
    void onScanToggled(bool checked);
    void onSearchFinished();
    void onLocalDeviceError(QBluetoothLocalDevice::Error error);

private:
    void colourEntries(const QString& address, const QColor& colour);

    QBluetoothDeviceDiscoveryAgent _discoveryAgent;
    QBluetoothLocalDevice _localDevice;
    // Address text of the pairing request still waiting for its answer.
    QString _pendingPairing;
};
