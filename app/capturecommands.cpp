/*
 * Adds Copy Frame to the Edit menu and Open Image Folder to the File menu, and carries out both.
 * Copy Frame takes the current frame from a player that is also a frame source, scales it to its
 * display size and puts it on the clipboard. Open Image Folder creates the disc's image folder the
 * way a capture would, then hands it to the desktop, reporting each failure with a pack message.
 */
#include "app/capturecommands.h"

#include "capture/capturefailure.h"
#include "capture/foldernumbering.h"
#include "capture/framesource.h"
#include "capture/imageencoder.h"
#include "playback/playbackstate.h"
#include "playback/player.h"
#include "playback/snapshotoptions.h"
#include "system/ui.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>
#include <QWidget>

namespace framelift {

CaptureCommands::CaptureCommands(Player& player, Settings& settings, const LanguageReader& lang, const PlaybackState& state, QMenu* fileMenu,
                                 QAction* before, QMenu* editMenu, QWidget* window)
    : QObject(window)
    , player_(player)
    , settings_(settings)
    , lang_(lang)
    , state_(state)
{
    // The separator keeps Copy Frame apart from the Edit menu's own items.
    editMenu->addSeparator();
    copyFrame = editMenu->addAction(QStringLiteral("Cop&y Frame"));
    copyFrame->setShortcut(QKeySequence::Copy);
    window->addAction(copyFrame); // the shortcut works while the window shows
    openImageFolder = new QAction(QStringLiteral("Open Image &Folder"), fileMenu);
    fileMenu->insertAction(before, openImageFolder);
    connect(copyFrame, &QAction::triggered, this, [this] {
        if (state_.EditOn()) // a disabled Edit menu covers its items
            CopyFrame();
    });
    connect(openImageFolder, &QAction::triggered, this, [this] { OpenImageFolder(); });
}

void CaptureCommands::ApplyCaptions()
{
    copyFrame->setText(lang_.Text(QStringLiteral("122")));
    openImageFolder->setText(lang_.Text(QStringLiteral("123")));
}

bool CaptureCommands::CopyFrame()
{
    // A player that is not a frame source has no frame to give, so nothing reaches the clipboard.
    auto* source = dynamic_cast<FrameSource*>(&player_);
    if (!source)
        return false;
    const DecodedFrame frame = source->CurrentFrame();
    if (!frame.image)
        return false;
    // Scaling to displaySize turns stored pixels into the shape the viewer sees before the image
    // is copied.
    QGuiApplication::clipboard()->setImage(ScaleToDisplay(*frame.image, frame.displaySize));
    return true;
}

bool CaptureCommands::OpenImageFolder()
{
    // Without a disc there is no label to name the folder, so message "124" is shown and nothing
    // is created.
    if (!state_.HasDisc()) {
        ui().message(lang_.Text(QStringLiteral("124")), QString(), MsgIcon::Information);
        return false;
    }
    // Made like the capture makes it, so the folder can be opened before the first image.
    const QString folder = ImageFolderPath(settings_, state_.discLabel());
    CaptureFailure failure;
    // On failure the message gives the folder that could not be made and the reason, each on its
    // own line after text "125".
    if (!MakeImageFolder(folder, &failure)) {
        ui().message(lang_.Text(QStringLiteral("125")) + u'\n' + failure.folder + u'\n' + failure.detail, QString(),
                     MsgIcon::Critical);
        return false;
    }
    if (!ui().openUrl(QUrl::fromLocalFile(folder))) {
        // The desktop gives no reason for a failed open, so only the folder's path follows the
        // message.
        ui().message(lang_.Text(QStringLiteral("125")) + u'\n' + folder, QString(), MsgIcon::Critical);
        return false;
    }
    return true;
}

} // namespace framelift
