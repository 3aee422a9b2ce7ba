/*
 * Checks how a page hands the dial to the widgets on it. collectDialWidgets() gathers them in the
 * order of their accessible names, and must be called after the widgets are added. From then on a
 * turn moves the highlight, and a push reports the current widget and, if it accepts the dial,
 * lends it the turns until the next push. init() puts a fresh FocusPage into an exposed host for
 * each test. The last test compares grabbed images to check how the marks are drawn.
 */
#include "framework/oxdialbutton.h"
#include "framework/oxdialcontrol.h"
#include "support/pagehost.h"
#include "support/testmain.h"
#include "support/wrapcases.h"

#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// A dial widget that takes over the turns after a push, like a digit.
class Knob : public QWidget, public OxDialWidget
{
public:
    explicit Knob(QWidget* parent) : QWidget(parent) { resize(60, 60); }
    // Adds up the raw deltas, so the value shows both whether a turn arrived here and how large it
    // was.
    void onDialDeltaChanged(int delta) override { value += delta; }
    int value = 0;
};

// A dial-focus page of the test's own, noting the widgets it was told about.
class FocusPage : public OxDialControl
{
public:
    FocusPage(QWidget* parent, QSettings* settings) : OxDialControl(parent, settings) {}
    void onWidgetClicked(OxDialWidget* widget) override { clicked.append(widget); }
    QVector<OxDialWidget*> clicked;
};

OxDialButton* addButton(QWidget* parent, const QString& name, int x)
{
    auto* button = new OxDialButton(parent);
    // The accessible name is the sort key for the walk; x only places the button and has no say in
    // the order.
    button->setAccessibleName(name);
    button->setText(name);
    button->setGeometry(x, 100, 80, 50);
    return button;
}

// Gives the index of the one highlighted widget, -1 if there is none and -2 if there are several.
// A match with an index therefore also proves that no second widget is marked.
int highlightedIndex(const OxDialControl& page)
{
    int found = -1;
    for (int i = 0; i < page.dialWidgets().size(); ++i) {
        if (page.dialWidgets().at(i)->isHighlighted()) {
            if (found != -1)
                return -2;
            found = i;
        }
    }
    return found;
}

// Pixels of the 2-pixel band along the edges of an image, away from the rounded corners.
QVector<QRgb> edgeBand(const QImage& image)
{
    QVector<QRgb> band;
    const int w = image.width();
    const int h = image.height();
    // Leaves out 10 pixels at each end. An 80 x 50 image gives 60 columns by 4 rows and 30 rows by
    // 4 columns, 360 pixels in all. The image must be larger than 20 pixels one way, or the band
    // is empty and allOf() holds for any colour.
    for (int x = 10; x < w - 10; ++x)
        for (int y : {0, 1, h - 2, h - 1})
            band.append(image.pixel(x, y));
    for (int y = 10; y < h - 10; ++y)
        for (int x : {0, 1, w - 2, w - 1})
            band.append(image.pixel(x, y));
    return band;
}

bool allOf(const QVector<QRgb>& pixels, QColor colour)
{
    // Compares red, green and blue only: QColor built from a QRgb ignores its alpha.
    return std::all_of(pixels.begin(), pixels.end(), [&](QRgb p) { return QColor(p).rgb() == colour.rgb(); });
}

int countOf(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)).rgb() == colour.rgb();
    return count;
}
}  // namespace

// Lets a QVariant hold the pointer, which is how QSignalSpy stores the argument of widgetClicked.
Q_DECLARE_METATYPE(OxDialWidget*)

class TestOxDialControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void walksInAccessibleNameOrder();
    void sameNameKeepsTheLastFound();
    void turnWraps_data() { TonvikTest::addWrapCases(); }
    void turnWraps();
    void pushLendsTurnsToAWidgetThatAcceptsTheDial();
    void pushOnADialButtonKeepsItsMarkWhite();
    void touchReportsTheButton();
    void pageWithoutDialWidgetsIgnoresTheDial();
    void marks();

private:
    std::unique_ptr<TonvikTest::PageHost> _host;
    // Owned by the host as its child, so it is never deleted here.
    FocusPage* _page = nullptr;
    QSettings _settings;
};

void TestOxDialControl::init()
{
    _host = std::make_unique<TonvikTest::PageHost>();
    _page = new FocusPage(_host.get(), &_settings);
    _page->show();
    QVERIFY(_host->showExposed());
}

void TestOxDialControl::cleanup()
{
    // Deletes the page and the widgets on it as well, so the pointer is cleared right after.
    _host.reset();
    _page = nullptr;
}

void TestOxDialControl::walksInAccessibleNameOrder()
{
    // Added in the order 03, 01, 02 and placed in yet another, so neither creation nor position
    // can produce the expected result by chance.
    OxDialButton* b03 = addButton(_page, "03", 0);
    OxDialButton* b01 = addButton(_page, "01", 100);
    OxDialButton* b02 = addButton(_page, "02", 200);
    _page->collectDialWidgets();
    QCOMPARE(_page->dialWidgets(), (QVector<OxDialWidget*>{b01, b02, b03}));
    QCOMPARE(_page->current(), b01);
    QCOMPARE(highlightedIndex(*_page), -1);  // nothing marked until the page or a turn does

    _page->onDialDeltaChanged(1);
    QCOMPARE(_page->current(), b02);
    _page->onDialDeltaChanged(1);
    QCOMPARE(_page->current(), b03);
    _page->onDialDeltaChanged(1);
    QCOMPARE(_page->current(), b01);
    _page->onDialDeltaChanged(-1);
    QCOMPARE(_page->current(), b03);
    QCOMPARE(highlightedIndex(*_page), 2);
}

void TestOxDialControl::sameNameKeepsTheLastFound()
{
    // Two buttons share the empty name, and the later one takes the place of the earlier. The
    // third sits inside a plain box, so the search must go deeper than the page's direct children.
    // The empty name sorts before "05".
    addButton(_page, QString(), 0);
    OxDialButton* later = addButton(_page, QString(), 100);
    auto* box = new QWidget(_page);
    OxDialButton* nested = addButton(box, "05", 0);
    _page->collectDialWidgets();
    QCOMPARE(_page->dialWidgets(), (QVector<OxDialWidget*>{later, nested}));
}

void TestOxDialControl::turnWraps()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, delta);
    QFETCH(int, expected);

    // Names are padded to two digits because they sort as text: "02" comes before "10", while "2"
    // would come after it.
    for (int i = 0; i < count; ++i)
        addButton(_page, QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), i * 70);
    _page->collectDialWidgets();
    // There is no call to choose the current widget, so the test steps forward until it gets
    // there. It needs from to be below count.
    while (_page->current() != _page->dialWidgets().at(from))
        _page->onDialDeltaChanged(1);
    _page->onDialDeltaChanged(delta);
    QCOMPARE(_page->current(), _page->dialWidgets().at(expected));
    QCOMPARE(highlightedIndex(*_page), expected);
}

void TestOxDialControl::pushLendsTurnsToAWidgetThatAcceptsTheDial()
{
    addButton(_page, "01", 0);
    auto* knob = new Knob(_page);
    knob->setAccessibleName("02");
    _page->collectDialWidgets();
    _page->onDialDeltaChanged(1);
    QCOMPARE(_page->current(), knob);
    QVERIFY(knob->acceptDial());

    _page->onDialPushed();
    QVERIFY(knob->hasDialInput());
    QCOMPARE(_page->clicked, QVector<OxDialWidget*>{knob});
    // While the knob has the input the page passes the turns on unchanged: 3 and -1 leave it at 2.
    _page->onDialDeltaChanged(3);
    _page->onDialDeltaChanged(-1);
    QCOMPARE(knob->value, 2);
    QCOMPARE(_page->current(), knob);  // the highlight stays

    _page->onDialPushed();
    QVERIFY(!knob->hasDialInput());
    // The second push gave the turns back, so this one moves the highlight from index 1 of two
    // around to 0.
    _page->onDialDeltaChanged(1);
    QCOMPARE(knob->value, 2);
    QCOMPARE(highlightedIndex(*_page), 0);
}

void TestOxDialControl::pushOnADialButtonKeepsItsMarkWhite()
{
    OxDialButton* button = addButton(_page, "01", 0);
    addButton(_page, "02", 100);
    _page->collectDialWidgets();
    // Two steps over two buttons go full circle, back to the first, which is now marked because a
    // turn has passed.
    _page->onDialDeltaChanged(2);
    QCOMPARE(_page->current(), button);
    QVERIFY(!button->acceptDial());

    _page->onDialPushed();
    QVERIFY(!button->hasDialInput());
    QCOMPARE(_page->clicked, QVector<OxDialWidget*>{button});
    // The button took no input, so the next turn goes to the page and moves the highlight on.
    _page->onDialDeltaChanged(1);
    QCOMPARE(highlightedIndex(*_page), 1);
}

void TestOxDialControl::touchReportsTheButton()
{
    OxDialButton* button = addButton(_page, "01", 0);
    qRegisterMetaType<OxDialWidget*>();
    QSignalSpy clicked(button, &OxDialButton::widgetClicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // The cast gives the same base pointer type that the signal carries, so that the two can be
    // compared.
    QCOMPARE(clicked.at(0).at(0).value<OxDialWidget*>(), static_cast<OxDialWidget*>(button));
}

void TestOxDialControl::pageWithoutDialWidgetsIgnoresTheDial()
{
    // Finds nothing, so there is no current widget and no count to wrap over. Turns and pushes
    // must leave without touching either.
    _page->collectDialWidgets();
    _page->onDialDeltaChanged(1);
    _page->onDialDeltaChanged(-4);
    _page->onDialPushed();
    QVERIFY(_page->clicked.isEmpty());
}

void TestOxDialControl::marks()
{
    OxDialButton* button = addButton(_page, "01", 0);
    // A plain button with the same text and geometry serves as the reference: an unmarked dial
    // button must look exactly like it.
    QPushButton plain(_page);
    plain.setText(button->text());
    plain.setGeometry(button->geometry());
    plain.show();
    _page->collectDialWidgets();

    const QImage unmarked = button->grab().toImage();
    QCOMPARE(unmarked, plain.grab().toImage());

    button->setHightlighted(true);
    const QImage white = button->grab().toImage();
    QVERIFY(allOf(edgeBand(white), Qt::white));
    // The mark is a frame, so the middle of the button must stay as it was.
    QCOMPARE(white.pixel(white.width() / 2, white.height() / 2),
             unmarked.pixel(white.width() / 2, white.height() / 2));

    button->setDialInput(true);
    const QImage red = button->grab().toImage();
    QVERIFY(allOf(edgeBand(red), Qt::darkRed));
    // As many white pixels as without a mark: the red frame replaces the white one and leaves no
    // trace of it.
    QCOMPARE(countOf(red, Qt::white), countOf(unmarked, Qt::white));

    button->setDialInput(false);
    button->setHightlighted(false);
    QCOMPARE(button->grab().toImage(), unmarked);
}

TONVIK_TEST_MAIN(TestOxDialControl)
#include "tst_oxdialcontrol.moc"
