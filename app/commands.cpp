// The main window's commands: the drive menu and opening a disc or an image,
// Options, About, help and the full-screen toggle.
#include "app/mainform.h"

#include "about/aboutform.h"
#include "about/help.h"
#include "disc/discsource.h"
#include "settings/optionsdialog.h"
#include "settings/timedsnapshotsdialog.h"
#include "system/driveenumerator.h"
#include "system/ui.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

namespace framelift {

namespace {

// Menu texts show "&" as the access-key mark; a disc label is shown as read.
QString menuText(const QString& caption)
{
    QString t = caption;
    return t.replace(u'&', QStringLiteral("&&"));
}

// Why a path holds no disc, as the resolver found it.
QString WhyNoDisc(const DiscSource& source, const LanguageReader& lang)
{
    return source.problem.isEmpty() ? lang.Text(QStringLiteral("07")) : source.problem;
}

} // namespace

// --- Drives and opening ---------------------------------------------------

void MainForm::FileMenuOpening()
{
    QStringList driveNames = transport_->state().driveNames();
    const int count = ListOpticalDrives(DriveCaptions, driveNames, lang_.Text(QStringLiteral("06")), driveSource);
    transport_->SetDriveNames(driveNames);
    while (dvdsList.size() > 1)
        delete dvdsList.takeLast();
    if (count == 0) {
        dvdsList[0]->setText(menuText(lang_.Text(QStringLiteral("05"))));
        dvdsList[0]->setData(lang_.Text(QStringLiteral("05")));
        transport_->SetDriveCaptions({lang_.Text(QStringLiteral("05"))});
        return;
    }
    transport_->SetDriveCaptions(DriveCaptions);
    QAction* before = openMenu->actions().value(1);
    for (int i = 0; i < DriveCaptions.size(); ++i) {
        QAction* item = i == 0 ? dvdsList[0] : new QAction(openMenu);
        if (i > 0) {
            openMenu->insertAction(before, item);
            dvdsList << item;
        }
        item->setText(menuText(DriveCaptions[i]));
        item->setData(DriveCaptions[i]);
    }
    for (int i = 0; i < dvdsList.size(); ++i) {
        dvdsList[i]->disconnect(this);
        connect(dvdsList[i], &QAction::triggered, this, [this, i] { DvdsListClick(i); });
    }
}

void MainForm::DvdsListClick(int index)
{
    if (index < 0 || index >= dvdsList.size())
        return;
    // No drive at all, or a drive without a disc: nothing happens.
    const PlaybackState::DriveChoice choice =
        transport_->state().DriveItem(index, lang_.Text(QStringLiteral("05")), lang_.Text(QStringLiteral("06")));
    if (!choice.opens)
        return;
    // An item without a drive name ends in the opening's failure path, and
    // so does a drive the resolver refuses, with its reason.
    transport_->OpenMedia(ResolveDisc(choice.drive), choice.label);
}

void MainForm::OpenImage(const QString& path)
{
    // The resolver turns the VIDEO_TS folder itself, or a file picked inside
    // it (VIDEO_TS.IFO), into the disc folder that holds it.
    OpenDisc(ResolveDisc(path));
}

std::function<void()> MainForm::JudgeImage(const QString& path, QString* refusal)
{
    const DiscSource source = ResolveDisc(path);
    *refusal = source.ok() ? QString() : WhyNoDisc(source, lang_);
    // A refusal asks for OK in a message box: opening comes after the
    // caller's answer, and only while this window is there.
    return [form = QPointer<MainForm>(this), source] {
        if (form)
            QTimer::singleShot(0, form, [form, source] { form->OpenDisc(source); });
    };
}

// A path that holds no disc never reaches the player, so what plays goes on;
// the user is told the resolver's reason.
void MainForm::OpenDisc(const DiscSource& source)
{
    if (!source.ok()) {
        ui().message(lang_.Text(QStringLiteral("230")).arg(WhyNoDisc(source, lang_)), lang_.Text(QStringLiteral("010")),
                     MsgIcon::Critical);
        return;
    }
    transport_->OpenMedia(source, DiscLabel(source));
}

void MainForm::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void MainForm::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    const QString path = urls.first().toLocalFile();
    // A refusal shows a message box; let the drag finish first.
    QTimer::singleShot(0, this, [this, path] { OpenImage(path); });
}

// --- Options, About, help, full screen ----------------------------------------

bool MainForm::DiscShowing() const
{
    return transport_->state().HasDisc() && transport_->state().DiscShowing();
}

std::optional<QString> MainForm::AskInterval()
{
    if (!timedSnapshotsDialog)
        ApplyCaptions();
    timedSnapshotsDialog->PrepareOpening();
    ui().exec(*timedSnapshotsDialog);
    return timedSnapshotsDialog ? timedSnapshotsDialog->Answer() : std::nullopt;
}

void MainForm::OptionsCommand()
{
    if (!optionsDialog)
        ApplyCaptions();
    optionsDialog->PrepareOpening();
    const int result = ui().exec(*optionsDialog);
    const bool reload = result == QDialog::Accepted && optionsDialog
        && optionsDialog->DiscAfter() == DiscAfterOptions::Reopen;
    if (result != QDialog::Accepted)
        delete optionsDialog.data(); // Cancel discards the dialog; the caption step makes it anew
    transport_->BuildSnapshotOptions();
    delete aboutForm.data();
    ApplyCaptions();
    if (reload)
        transport_->Reload();
}

void MainForm::AboutCommand()
{
    if (!aboutForm)
        ApplyCaptions();
    aboutForm->setWindowIcon(windowIcon());
    ui().exec(*aboutForm);
    delete aboutForm.data(); // OK destroys the box; the next opening builds it anew
}

void MainForm::HowToUseCommand()
{
    OpenHelpFile(settings_, lang_);
}

void MainForm::FullScreenToggle()
{
    try {
        if (player_->PlayPosition() >= 0)
            player_->SwitchFullScreen();
    } catch (const PlayerError&) {
    }
}

} // namespace framelift
