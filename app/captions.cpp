// The main window's texts: every caption of the four windows from the
// language pack, and the tool-tip line at the bottom of the window.
#include "app/mainform.h"

#include "about/aboutform.h"
#include "app/capturecommands.h"
#include "app/contactsheetcommand.h"
#include "app/framecommands.h"
#include "app/navigationmenus.h"
#include "settings/optionsdialog.h"
#include "settings/timedsnapshotsdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

namespace framelift {

void MainForm::ApplyCaptions()
{
    // Each caption is looked up by its pack key, so "01" becomes whatever text the current
    // language file gives that key.
    auto T = [this](const char* key) { return lang_.Text(QString::fromLatin1(key)); };
    mediaActionsTitle->setText(T("01"));
    editTitle->setText(T("02"));
    fileMenu->setTitle(T("10"));
    openMenu->setTitle(T("11"));
    exitCommand->setText(T("12"));
    editMenu->setTitle(T("20"));
    snapshotCommand->setText(T("21"));
    continuousSnapshots->setText(T("22"));
    timedSnapshots->setText(T("23"));
    fullScreenMenu->setText(T("24"));
    toolsMenu->setTitle(T("30"));
    optionsMenuCommand->setText(T("31"));
    helpMenu->setTitle(T("40"));
    howToUseMenu->setText(T("41"));
    aboutMenu->setText(T("43"));
    openImageCommand->setText(T("035"));
    // The command groups own their menu items and fill their own captions from the same pack; the
    // main window only asks them.
    captureCommands->ApplyCaptions();
    frameCommands->ApplyCaptions();
    contactSheet->ApplyCaptions();
    navigation->ApplyCaptions();

    // The About box builds its own caption, version line and description
    // when it comes into existence here.
    if (!aboutForm)
        aboutForm = new AboutForm(lang_, windowIcon(), this);
    // The OK caption is set on every call, so a box that already existed also gets the current
    // pack's text.
    aboutForm->cmdOK->setText(lang_.OkCaption());

    // The dialog is built once and gets a callback rather than a value, so it learns whether a
    // disc is showing when it asks, not when it was built.
    if (!optionsDialog)
        optionsDialog = new OptionsDialog(settings_, lang_, [this] { return DiscShowing(); }, this);
    OptionsDialog& o = *optionsDialog;
    // Every caption below is set on each call, so a dialog that already exists takes the new
    // language too.
    o.OKButton->setText(lang_.OkCaption());
    o.CancelButton->setText(lang_.CancelCaption());
    o.setWindowTitle(T("70"));
    o.languageFrame->setTitle(T("71"));
    o.languageLabel->setText(T("72"));
    o.snapshotsFrame->setTitle(T("73"));
    o.imageFormatLabel->setText(T("74"));
    o.snapshotsPathLabel->setText(T("75"));
    o.snapshotsBrowse->setText(T("76"));
    o.prefixLabel->setText(T("77"));
    o.inputBoxCheck->setText(T("78"));
    o.valueTitle->setText(T("79"));
    o.millisecondsLabel->setText(T("80"));

    if (!timedSnapshotsDialog)
        timedSnapshotsDialog = new TimedSnapshotsDialog(settings_, lang_, this);
    TimedSnapshotsDialog& d = *timedSnapshotsDialog;
    d.setWindowTitle(T("90"));
    d.requestLabel->setText(T("91"));
    d.Check1->setText(T("92"));
    // Both dialogs use key "80" for their milliseconds label, so the two always read alike.
    d.millisecondsLabel->setText(T("80"));
    d.OKButton->setText(lang_.OkCaption());
    d.CancelButton->setText(lang_.CancelCaption());
}

// Maps a control to the pack key of its tip; a control with no tip here falls through to the
// navigation menus, and to an empty key when there are none.
QString MainForm::TipKey(QWidget* control) const
{
    if (control == snapshotButton) return QStringLiteral("021");
    if (control == continuousSnapshotsButton) return QStringLiteral("022");
    if (control == timedSnapshotsButton) return QStringLiteral("023");
    if (control == fullScreenButton) return QStringLiteral("024");
    if (control == rewindButton) return QStringLiteral("025");
    if (control == playButton) return QStringLiteral("026");
    if (control == pauseButton) return QStringLiteral("027");
    if (control == stopButton) return QStringLiteral("028");
    if (control == ffButton) return QStringLiteral("029");
    // The mute state is read on each call, so after a toggle the tip names the action that is now
    // available.
    if (control == muteStatus) return transport_->state().Muted() ? QStringLiteral("031") : QStringLiteral("030");
    if (control == volumeSlider) return QStringLiteral("032");
    // frameCommands is checked first because it may not exist yet when pointer moves arrive.
    if (frameCommands && control == frameCommands->eachFrameButton) return QStringLiteral("154");
    return navigation ? navigation->TipKey(control) : QString();
}

// A tip is shown only when it differs from the line's text; the slider's
// pointer moves restart the clearing timer every time.
void MainForm::ShowTip(QWidget* control)
{
    const QString key = TipKey(control);
    // The texts are compared rather than the keys, so moving between controls that share a tip
    // text leaves the line and its timer alone.
    if (lang_.Text(key) != toolTips->text()) {
        toolTips->setText(lang_.Text(key));
        toolTipTimer->start();
    } else if (control == volumeSlider) {
        toolTipTimer->start();
    }
}

bool MainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The progress bar is left out here because its presses seek instead.
    if (event->type() == QEvent::MouseMove) {
        // Disabled controls raise no pointer moves of their own.
        if (auto* w = qobject_cast<QWidget*>(watched); w && w != movieProgress && w->isEnabled())
            ShowTip(w);
    } else if (event->type() == QEvent::MouseButtonPress && watched == movieProgress) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // The click's button, its x position and the bar's width go to the transport, which works
        // out the target position from them.
        transport_->Seek(me->button(), me->position().x(), movieProgress->width());
        // The press is consumed so the bar itself does not also react to it.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace framelift
