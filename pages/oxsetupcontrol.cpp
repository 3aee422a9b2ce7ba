/*
 * Lets the user pick the songs folder and the station file by dialog and keeps the choices in the
 * settings. The labels mirror the stored values: showing the page reads them afresh, and a
 * successful pick writes setting and label together.
 */
#include "pages/oxsetupcontrol.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>

namespace {
const QString SongsPathKey = QStringLiteral("SongsPath");
const QString SenderFileKey = QStringLiteral("SenderFile");
}  // namespace

OxSetupControl::OxSetupControl(QWidget* parent, QSettings* settings) : OxBaseControl(parent, settings)
{
    // Creates the buttons and labels, so it has to come before the connects.
    Ui_OxSetup::setupUi(this);
    setHeaderText(QStringLiteral("Setup"));
    connect(_buttonSongs, &QPushButton::clicked, this, &OxSetupControl::onSongsClicked);
    connect(_buttonSender, &QPushButton::clicked, this, &OxSetupControl::onSenderClicked);
}

void OxSetupControl::onShow()
{
    _labelSongs->setText(settings()->value(SongsPathKey).toString());
    _labelSender->setText(settings()->value(SenderFileKey).toString());
}

// Qt's own dialogs, not the desktop's: they fit the device's screen and can be driven by touch
// and by the tests alike.
void OxSetupControl::onSongsClicked()
{
    QString start = settings()->value(SongsPathKey).toString();
    // The empty case is tested by itself because QDir takes an empty path for the working
    // directory, which would pass as existing.
    if (start.isEmpty() || !QDir(start).exists())
        start = QDir::homePath();
    const QString chosen = QFileDialog::getExistingDirectory(
        this, tr("Songs Directory"), start,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks | QFileDialog::DontUseNativeDialog);
    // A cancelled dialog returns an empty string; the stored folder then stays.
    if (chosen.isEmpty())
        return;
    settings()->setValue(SongsPathKey, chosen);
    _labelSongs->setText(chosen);
}

void OxSetupControl::onSenderClicked()
{
    const QString chosen =
        QFileDialog::getOpenFileName(this, tr("Open Sender File"), QDir::homePath(), tr("List (*.csv)"),
                                     nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty())
        return;
    settings()->setValue(SenderFileKey, chosen);
    _labelSender->setText(chosen);
}
