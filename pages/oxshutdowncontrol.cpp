#include "pages/oxshutdowncontrol.h"

#include "app/oxsystem.h"

#include <QDebug>
#include <QFontMetrics>
#include <QSettings>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {
// The machine's name when it is read whole into 20 bytes with its terminating zero, else the
// program's own name.
QString shownHostName()
{
    char buffer[20] = {};
    if (OxSystem::hostName(buffer, sizeof buffer) != 0 || !std::memchr(buffer, '\0', sizeof buffer))
        return QStringLiteral("tonvik");
    return QString::fromUtf8(buffer);
}

// A host name of up to 19 characters is wider than the fixed buttons at the form's size, and the
// centred text would lose "reboot" and "halt" at its edges: both texts shrink alike until each fits.
void fitTextsToButtons(std::initializer_list<QPushButton*> buttons)
{
    constexpr int BorderAndAir = 2 * (2 + 6);  // the style sheet's 2 px border on each side
    constexpr int SmallestPointSize = 8;
    QFont font = (*buttons.begin())->font();
    const auto fits = [&font, buttons] {
        const QFontMetrics metrics(font);
        return std::all_of(buttons.begin(), buttons.end(), [&metrics](QPushButton* button) {
            return metrics.horizontalAdvance(button->text()) <= button->width() - BorderAndAir;
        });
    };
    while (font.pointSize() > SmallestPointSize && !fits())
        font.setPointSize(font.pointSize() - 1);
    for (QPushButton* button : buttons)
        button->setFont(font);
}
}  // namespace

void OxShutdownControl::syncSettings()
{
    if (settings())
        settings()->sync();
}

OxShutdownControl::OxShutdownControl(QWidget* parent, QSettings* settings) : OxDialControl(parent, settings)
{
    Ui_OxShutdownControl::setupUi(this);
    setHeaderText(QStringLiteral("Shutdown?"));

    const QString host = shownHostName();
    _buttonShutdown->setText(_buttonShutdown->text().replace(QLatin1String("%0"), host));
    _buttonReboot->setText(_buttonReboot->text().replace(QLatin1String("%0"), host));
    fitTextsToButtons({_buttonShutdown, _buttonReboot});

    for (OxDialButton* button : {_buttonReboot, _buttonShutdown, _buttonExit})
        connect(button, &OxDialButton::widgetClicked, this, &OxShutdownControl::onWidgetClicked);
    collectDialWidgets();
}

void OxShutdownControl::onWidgetClicked(OxDialWidget* widget)
{
    if (!widget)
        return;
    // Whatever ends the process next must not take settings with it that are not on disk yet:
    // the exit leaves no event-loop pass, halt and reboot end the program from outside.
    if (widget == _buttonExit) {
        qDebug() << "good bye!";
        syncSettings();
        OxSystem::exitProcess(0);
    } else if (widget == _buttonShutdown) {
        qDebug() << "shutdown";
        syncSettings();
        OxSystem::runShellCommand(QByteArrayLiteral("sudo halt"));
    } else if (widget == _buttonReboot) {
        qDebug() << "restart";
        syncSettings();
        OxSystem::runShellCommand(QByteArrayLiteral("sudo reboot"));
    }
}
