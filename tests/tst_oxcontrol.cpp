/*
 * Checks how a page fades in and out, which hook runs when, and what is left on screen afterwards.
 * init() makes a fresh PageHost window and waits until it is exposed, since a child page counts as
 * visible only inside a visible window. Each test then builds a ProbePage on that host, drives it
 * with fadeIn() and fadeOut(), and reads the hook counts, the visibility and the opacity of the
 * page's effect. The pages live on the stack, so they are gone before cleanup() deletes the host.
 */
#include "framework/oxbasecontrol.h"
#include "support/pagehost.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {
// A page that notes what it saw in its hooks.
class ProbePage : public OxBaseControl
{
public:
    ProbePage(QWidget* parent, QSettings* settings) : OxBaseControl(parent, settings) {}

    void onShow() override
    {
        ++shows;
        visibleInShow = isVisible();
    }
    void onHide() override
    {
        ++hides;
        visibleInHide = isVisible();
    }

    int shows = 0;
    int hides = 0;
    // Both flags start at the opposite of what the tests expect, so a hook that never ran cannot
    // pass for one that saw the right state.
    bool visibleInShow = true;
    bool visibleInHide = false;
};

double opacityOf(QWidget* page)
{
    // A page without an opacity effect gives -1, which equals neither end of a fade, 0.0 or 1.0.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
    return effect ? effect->opacity() : -1.0;
}
}  // namespace

class TestOxControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshPageIsHiddenAndTakesTheDial();
    void fadeInRunsOnShowBeforeShowing();
    void fadeOutRunsOnHideThenHidesAfterTheFade();
    void fadeInDuringFadeOutKeepsThePage();
    void fadeOutDuringFadeInEndsHidden();
    void headerText();

private:
    std::unique_ptr<TonvikTest::PageHost> _host;
    QSettings _settings;
};

void TestOxControl::init()
{
    _host = std::make_unique<TonvikTest::PageHost>();
    QVERIFY(_host->showExposed());
}

void TestOxControl::cleanup()
{
    _host.reset();
}

void TestOxControl::freshPageIsHiddenAndTakesTheDial()
{
    ProbePage page(_host.get(), &_settings);
    QVERIFY(page.isHidden());
    QVERIFY(page.acceptDial());
    QCOMPARE(page.settings(), &_settings);
    QCOMPARE(page.size(), QSize(800, 255));
    QCOMPARE(page.shows, 0);
}

void TestOxControl::fadeInRunsOnShowBeforeShowing()
{
    ProbePage page(_host.get(), &_settings);
    page.fadeIn();
    QCOMPARE(page.shows, 1);
    QVERIFY(!page.visibleInShow);
    QVERIFY(page.isVisible());
    QTRY_COMPARE(opacityOf(&page), 1.0);
    QVERIFY(page.isVisible());
    QCOMPARE(page.hides, 0);
}

void TestOxControl::fadeOutRunsOnHideThenHidesAfterTheFade()
{
    ProbePage page(_host.get(), &_settings);
    page.fadeIn();
    QTRY_COMPARE(opacityOf(&page), 1.0);

    QElapsedTimer clock;
    // Started before fadeOut(), so the measured time covers the whole fade. The bound of 600
    // leaves 50 ms of slack below its length.
    clock.start();
    page.fadeOut();
    QCOMPARE(page.hides, 1);
    QVERIFY(page.visibleInHide);
    QVERIFY(page.isVisible());  // still fading
    QTRY_VERIFY_WITH_TIMEOUT(page.isHidden(), 10000);
    QVERIFY2(clock.elapsed() >= 600, "the page must stay visible for the whole 650 ms fade");
    QCOMPARE(opacityOf(&page), 0.0);
}

void TestOxControl::fadeInDuringFadeOutKeepsThePage()
{
    ProbePage page(_host.get(), &_settings);
    page.fadeIn();
    QTRY_COMPARE(opacityOf(&page), 1.0);

    // Left and brought back at once: the old fade-out must not hide the page at its end.
    page.fadeOut();
    // Waits until the fade-out has visibly begun, so that fadeIn() really interrupts a running
    // fade.
    QTRY_VERIFY(opacityOf(&page) < 0.9);
    page.fadeIn();
    QCOMPARE(page.shows, 2);
    QTRY_COMPARE_WITH_TIMEOUT(opacityOf(&page), 1.0, 10000);
    QVERIFY(page.isVisible());
}

void TestOxControl::fadeOutDuringFadeInEndsHidden()
{
    ProbePage page(_host.get(), &_settings);
    page.fadeIn();
    // No event loop runs between the two calls, so the fade-in is cut off at its very start.
    page.fadeOut();
    QTRY_VERIFY_WITH_TIMEOUT(page.isHidden(), 10000);
    QCOMPARE(opacityOf(&page), 0.0);
    // A page hidden this way must still be able to come back in full.
    page.fadeIn();
    QVERIFY(page.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(opacityOf(&page), 1.0, 10000);
}

void TestOxControl::headerText()
{
    ProbePage page(_host.get(), &_settings);
    QCOMPARE(page.headerText(), QStringLiteral("HeaderLabel"));
    page.setHeaderText(QStringLiteral("Sender"));
    QCOMPARE(page.headerText(), QStringLiteral("Sender"));
    // Looks up the label by its object name, to prove that the new text reaches the widget and not
    // just the getter.
    auto* label = page.findChild<QLabel*>(QStringLiteral("_headerLabel"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Sender"));
}

TONVIK_TEST_MAIN(TestOxControl)
#include "tst_oxcontrol.moc"
