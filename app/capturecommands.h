#pragma once
// Two commands around capture beside the window's own menus: Edit > Copy
// Frame (Ctrl+C) puts the frame shown on the clipboard with square pixels,
// and File > Open Image Folder opens the current disc's image folder in the
// desktop's file manager.
#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace framelift {

class PlaybackState;
class Player;

class CaptureCommands : public QObject {
    Q_OBJECT
public:
    // The items go into the menus given: Copy Frame at the end of the Edit
    // menu (which covers it while no disc plays), Open Image Folder into the
    // File menu before `before`. window takes the shortcut.
    CaptureCommands(Player& player, Settings& settings, const LanguageReader& lang, const PlaybackState& state, QMenu* fileMenu,
                    QAction* before, QMenu* editMenu, QWidget* window);

    QAction* copyFrame = nullptr;
    QAction* openImageFolder = nullptr;

    void ApplyCaptions();
    // False when no frame is shown (nothing is copied then).
    bool CopyFrame();
    // False when it could not be opened; the user was told why.
    bool OpenImageFolder();

private:
    Player& player_;
    Settings& settings_;
    const LanguageReader& lang_;
    const PlaybackState& state_;
};

} // namespace framelift
