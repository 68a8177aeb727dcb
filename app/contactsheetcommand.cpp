/*
 * Adds the Contact Sheet item to the File menu and, when it is chosen, opens one modeless dialog
 * for the title shown. The dialog's plan is taken from the playback state and the player's crop.
 * The dialog is held through a guarded pointer, so a later choice brings the open dialog forward,
 * and a dialog that was closed and deleted is built again.
 */
#include "app/contactsheetcommand.h"

#include "app/contactsheetdialog.h"
#include "app/rangesave.h"
#include "playback/discnavigation.h"
#include "playback/playbackstate.h"
#include "playback/player.h"
#include "playback/snapshotoptions.h"
#include "system/filenames.h"

#include <QAction>
#include <QMenu>

namespace framelift {

// With window as its parent, the command is destroyed with the window; the action belongs to
// fileMenu.
ContactSheetCommand::ContactSheetCommand(Settings& settings, const LanguageReader& lang, const PlaybackState& state,
                                         const Player& player, RangeSave& rangeSave, QMenu* fileMenu, QAction* before,
                                         QWidget* window)
    : QObject(window)
    , settings_(settings)
    , lang_(lang)
    , state_(state)
    , player_(player)
    , rangeSave_(rangeSave)
    , window_(window)
{
    // This text stands until ApplyCaptions sets the caption for the language.
    action = new QAction(QStringLiteral("Contact Sheet..."), fileMenu);
    fileMenu->insertAction(before, action);
    connect(action, &QAction::triggered, this, &ContactSheetCommand::Open);
}

ContactSheetDialog* ContactSheetCommand::Dialog() const
{
    return dialog_;
}

void ContactSheetCommand::ApplyCaptions()
{
    action->setText(lang_.Text(QStringLiteral("262")));
}

bool ContactSheetCommand::Open()
{
    if (dialog_) {
        dialog_->show();
        dialog_->raise();
        dialog_->activateWindow();
        return true;
    }
    const std::optional<RangeSave::Mark> here = rangeSave_.TitleShown(); // tells the user when none is
    if (!here)
        return false;
    SheetPlan plan;
    plan.disc = state_.disc().path;
    plan.title = here->title;
    plan.discLabel = state_.discLabel();
    // Only a player that is a DiscNavigation gives its crop; with any other player, the plan keeps
    // SheetPlan's own crop.
    if (const auto* navigation = dynamic_cast<const DiscNavigation*>(&player_))
        plan.crop = navigation->Crop();
    // The disc's label names nothing here: the sheet goes into the disc's
    // image folder under a name of the program's own.
    const QString file = ImageFolderPath(settings_, state_.discLabel()) + u'/'
        + SafeFolderName(QStringLiteral("Contact sheet title %1").arg(plan.title)) + QStringLiteral(".png");
    // The file is only the save box's first suggestion, for title 3 the image folder plus Contact
    // sheet title 3.png as SafeFolderName leaves it.
    dialog_ = new ContactSheetDialog(lang_, plan, file, window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->show();
    return true;
}

} // namespace framelift
