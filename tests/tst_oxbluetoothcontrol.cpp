/*
 * Drives the Bluetooth page without needing an adapter: AdapterStandIn overrides the calls that
 * reach the hardware, counts searches, records pairing requests and answers pairing status from a
 * map. The tests play the adapter's part by calling addDevice(), pairingDone() and
 * onSearchFinished() themselves, then read the list's texts, colours and stored addresses and the
 * state of the scan button. The last test uses the page itself, with its real calls, and stops
 * before pairing if the machine does have an adapter.
 */
#include "pages/oxbluetoothcontrol.h"

#include "framework/oxdialbutton.h"
#include "support/testmain.h"

#include <QListWidget>
#include <QSettings>

using Pairing = QBluetoothLocalDevice::Pairing;

namespace {
// The page with the adapter's four calls answered by the test: this machine has no adapter.
class AdapterStandIn : public OxBlueToothControl
{
public:
    AdapterStandIn(QSettings* settings) : OxBlueToothControl(nullptr, settings) {}

    // Keys must be spelt as QBluetoothAddress::toString() writes them, in upper case with colons,
    // or the lookup in pairingStatus() misses.
    QMap<QString, Pairing> paired;  // address text to the status the adapter knows
    int searchesStarted = 0;
    int searchesStopped = 0;
    QStringList requests;

protected:
    void startSearch() override { ++searchesStarted; }
    void stopSearch() override { ++searchesStopped; }
    Pairing pairingStatus(const QBluetoothAddress& address) const override
    {
        // An address the map does not hold counts as unpaired, so a test only enters the devices
        // it wants paired.
        return paired.value(address.toString(), QBluetoothLocalDevice::Unpaired);
    }
    void requestPairing(const QBluetoothAddress& address) override { requests << address.toString(); }
};

QBluetoothDeviceInfo device(const QString& name, const QString& address)
{
    // The last argument is the class of device; these tests look only at name and address.
    return QBluetoothDeviceInfo(QBluetoothAddress(address), name, 0);
}

QStringList names(const QListWidget* list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

QColor colour(const QListWidget* list, int row)
{
    return list->item(row)->foreground().color();
}

OxDialButton* scanButton(QWidget& page)
{
    return page.findChild<OxDialButton*>(QStringLiteral("_buttonScan"));
}

const QString Speaker = QStringLiteral("11:22:33:44:55:66");
const QString Phone = QStringLiteral("AA:BB:CC:DD:EE:01");
}  // namespace

// The Bluetooth page: the devices found, by name, coloured by pairing, and the scan button.
class TestOxBlueToothControl : public QObject
{
    Q_OBJECT

    QSettings _settings;

private slots:
    void freshPage()
    {
        AdapterStandIn page(&_settings);
        QCOMPARE(page.headerText(), QStringLiteral("Bluetooth "));
        QCOMPARE(page.contentView()->geometry(), QRect(5, 84, 790, 130));
        QCOMPARE(scanButton(page)->geometry(), QRect(5, 210, 150, 42));
        // The button starts out checked although no search runs and its text offers to start one.
        // The first click therefore unchecks it, and a fresh page needs two clicks to start a
        // search.
        QVERIFY(scanButton(page)->isChecked());
        QCOMPARE(scanButton(page)->text(), QStringLiteral("start scan"));
        QCOMPARE(page.searchesStarted, 0);
        QVERIFY(page.acceptDial());
    }

    void scanButtonStates()
    {
        AdapterStandIn page(&_settings);
        page.show();
        OxDialButton* scan = scanButton(page);
        QTest::mouseClick(scan, Qt::LeftButton);  // unchecks: stops a search that never ran
        QVERIFY(!scan->isChecked());
        QCOMPARE(scan->text(), QStringLiteral("start scan"));
        QCOMPARE(page.searchesStarted, 0);
        QCOMPARE(page.searchesStopped, 1);

        QTest::mouseClick(scan, Qt::LeftButton);
        QVERIFY(scan->isChecked());
        QCOMPARE(scan->text(), QStringLiteral("scanning..."));
        QCOMPARE(page.searchesStarted, 1);

        // The search ends by itself: the button is back to stopped.
        QVERIFY(QMetaObject::invokeMethod(&page, "onSearchFinished"));
        // onSearchFinished() is called by name through the meta-object, and the surrounding
        // QVERIFY would catch a renamed slot. Unchecking the button here must not start another
        // search, so the count stays at 1.
        QVERIFY(!scan->isChecked());
        QCOMPARE(scan->text(), QStringLiteral("start scan"));
        QCOMPARE(page.searchesStarted, 1);

        // One click is enough now, because the end of the search left the button unchecked.
        QTest::mouseClick(scan, Qt::LeftButton);
        QCOMPARE(scan->text(), QStringLiteral("scanning..."));
        QCOMPARE(page.searchesStarted, 2);
    }

    void hidingStopsTheSearch()
    {
        AdapterStandIn page(&_settings);
        page.show();
        OxDialButton* scan = scanButton(page);
        // The first click only unchecks the button; the second starts the search that hiding has
        // to stop.
        QTest::mouseClick(scan, Qt::LeftButton);
        QTest::mouseClick(scan, Qt::LeftButton);
        // The first click has already counted one stop, so the test compares with the count at
        // this point and not with 0.
        const int stopped = page.searchesStopped;
        page.fadeOut();
        QCOMPARE(page.searchesStopped, stopped + 1);
        // The button is left as it was; it reads "scanning..." when the page comes back.
        QVERIFY(scan->isChecked());
        QCOMPARE(scan->text(), QStringLiteral("scanning..."));
        // Coming back does not resume the search: the button still reads as scanning, but
        // searchesStarted stays at 1.
        page.fadeIn();
        QCOMPARE(page.searchesStarted, 1);
    }

    // Devices found, as "name@address" in the order the search reports them.
    void listedByNameOnce_data()
    {
        // The name alone, case included, decides whether a device is new, and the first address
        // found under a name is the one kept. In the second row the other address is therefore not
        // listed at all.
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("addresses");
        QTest::addRow("found twice in one search") << QStringList{"Speaker@" + Speaker, "Speaker@" + Speaker}
                                                   << QStringList{"Speaker"} << QStringList{Speaker};
        QTest::addRow("two devices of one name share the first's entry")
            << QStringList{"Speaker@" + Speaker, "Speaker@" + Phone} << QStringList{"Speaker"}
            << QStringList{Speaker};
        QTest::addRow("names differing in case are two")
            << QStringList{"Speaker@" + Speaker, "speaker@" + Phone} << QStringList{"Speaker", "speaker"}
            << QStringList{Speaker, Phone};
        QTest::addRow("in the order found") << QStringList{"Phone@" + Phone, "Speaker@" + Speaker}
                                            << QStringList{"Phone", "Speaker"} << QStringList{Phone, Speaker};
    }

    void listedByNameOnce()
    {
        QFETCH(QStringList, found);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, addresses);
        AdapterStandIn page(&_settings);
        // Splits at the first '@': section 0 is the name, everything from section 1 on the
        // address.
        for (const QString& entry : found)
            page.addDevice(device(entry.section('@', 0, 0), entry.section('@', 1)));
        // A later search finds them all again.
        QVERIFY(QMetaObject::invokeMethod(&page, "onSearchFinished"));
        for (const QString& entry : found)
            page.addDevice(device(entry.section('@', 0, 0), entry.section('@', 1)));
        // Comparing the names first also settles the number of rows, so item(row) below exists for
        // each expected address.
        QCOMPARE(names(page.contentView()), listed);
        for (int row = 0; row < addresses.size(); ++row)
            QCOMPARE(page.contentView()->item(row)->data(OxListControl::BodyRole).toString(),
                     addresses.at(row));
    }

    void colourWhenAdded_data()
    {
        QTest::addColumn<Pairing>("status");
        QTest::addColumn<QColor>("colour");
        QTest::addRow("paired") << QBluetoothLocalDevice::Paired << QColor(Qt::green);
        QTest::addRow("authorized paired") << QBluetoothLocalDevice::AuthorizedPaired << QColor(Qt::green);
        QTest::addRow("not paired") << QBluetoothLocalDevice::Unpaired << QColor(Qt::white);
    }

    void colourWhenAdded()
    {
        QFETCH(Pairing, status);
        QFETCH(QColor, colour);
        AdapterStandIn page(&_settings);
        // The status is entered before the device is added, because the entry takes its colour at
        // that moment. Phone is not in the map and shows the colour of an unpaired device beside
        // it.
        page.paired.insert(Speaker, status);
        page.addDevice(device("Speaker", Speaker));
        page.addDevice(device("Phone", Phone));
        // The fetched variable colour hides the helper of the same name, so the helper is called
        // with a leading ::.
        QCOMPARE(::colour(page.contentView(), 0), colour);
        QCOMPARE(::colour(page.contentView(), 1), QColor(Qt::white));
    }

    // Results of pairing requests, one after the other, and the colour after each.
    void colourByPairingResult_data()
    {
        // As the result of a request, Unpaired means failure and turns the entry red, whereas a
        // device merely found unpaired is white. The rows with two results show that the latest
        // one wins, in both directions.
        QTest::addColumn<QList<Pairing>>("results");
        QTest::addColumn<QList<QColor>>("colours");
        QTest::addRow("paired") << QList<Pairing>{QBluetoothLocalDevice::Paired} << QList<QColor>{Qt::green};
        QTest::addRow("authorized paired")
            << QList<Pairing>{QBluetoothLocalDevice::AuthorizedPaired} << QList<QColor>{Qt::green};
        QTest::addRow("failed, then paired")
            << QList<Pairing>{QBluetoothLocalDevice::Unpaired, QBluetoothLocalDevice::Paired}
            << QList<QColor>{Qt::red, Qt::green};
        QTest::addRow("paired, then failed")
            << QList<Pairing>{QBluetoothLocalDevice::Paired, QBluetoothLocalDevice::Unpaired}
            << QList<QColor>{Qt::green, Qt::red};
    }

    void colourByPairingResult()
    {
        QFETCH(QList<Pairing>, results);
        QFETCH(QList<QColor>, colours);
        AdapterStandIn page(&_settings);
        page.addDevice(device("Speaker", Speaker));
        page.addDevice(device("Phone", Phone));
        for (int i = 0; i < results.size(); ++i) {
            // The result is matched to its entry by address; Phone, in the second row, must keep
            // its colour throughout.
            page.pairingDone(QBluetoothAddress(Speaker), results.at(i));
            QCOMPARE(colour(page.contentView(), 0), colours.at(i));
            QCOMPARE(colour(page.contentView(), 1), QColor(Qt::white));  // another device's entry
        }
    }

    void touchOrPushRequestsPairing()
    {
        AdapterStandIn page(&_settings);
        page.resize(800, 255);
        page.show();
        // The click below needs a laid-out list, because its position comes from the item's
        // rectangle.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.paired.insert(Phone, QBluetoothLocalDevice::Paired);
        page.addDevice(device("Speaker", Speaker));
        page.addDevice(device("Phone", Phone));
        int entries = 0;
        connect(&page, &OxListControl::entryActivated, this, [&entries] { ++entries; });

        QListWidget* list = page.contentView();
        // ignoreMessage() has to come before the message it names, and the test fails if that
        // message never arrives, so this also checks the debug output.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("BT Pair device: " + Speaker));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(page.requests, QStringList{Speaker});

        // Already paired: asked again, and green again on success.
        page.onDialDeltaChanged(1);
        QTest::ignoreMessage(QtDebugMsg, qPrintable("BT Pair device: " + Phone));
        page.onDialPushed();
        // The inner parentheses keep the comma between the braces from splitting the macro's
        // argument.
        QCOMPARE(page.requests, (QStringList{Speaker, Phone}));
        page.pairingDone(QBluetoothAddress(Phone), QBluetoothLocalDevice::Paired);
        QCOMPARE(colour(list, 1), QColor(Qt::green));
        QCOMPARE(entries, 0);  // nothing here is played
    }

    // The real adapter calls, on this machine without an adapter.
    void withoutAnAdapter()
    {
        // Asked once at the start; it decides further down whether a pairing request may be made.
        const bool adapter = QBluetoothLocalDevice().isValid();
        OxBlueToothControl page(nullptr, &_settings);
        page.resize(800, 255);
        page.show();
        OxDialButton* scan = scanButton(page);
        // Two clicks, as on any fresh page: the first calls the real stop, the second the real
        // start, and neither may fail for want of an adapter.
        QTest::mouseClick(scan, Qt::LeftButton);
        QTest::mouseClick(scan, Qt::LeftButton);
        QVERIFY(scan->isChecked());
        QCOMPARE(scan->text(), QStringLiteral("scanning..."));
        // Called directly here, so that the real search is stopped before a device is added by
        // hand.
        page.onHide();
        page.addDevice(device("Speaker", Speaker));
        // A device is listed even without an adapter to ask for its status; it then counts as not
        // paired and is white.
        QCOMPARE(names(page.contentView()), QStringList{"Speaker"});
        if (adapter)
            QSKIP("this machine has a Bluetooth adapter: no pairing is tried");
        QCOMPARE(colour(page.contentView(), 0), QColor(Qt::white));
        // The request cannot go anywhere: the entry shows the failure.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("BT Pair device: " + Speaker));
        page.onDialPushed();
        // The failure may come back only after the event loop has run, so the colour is waited
        // for.
        QTRY_COMPARE(colour(page.contentView(), 0), QColor(Qt::red));
    }
};

TONVIK_TEST_MAIN(TestOxBlueToothControl)
#include "tst_oxbluetoothcontrol.moc"
