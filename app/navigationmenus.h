#pragma once
// Moving around a disc from the window: the Playback menu (Go To, titles,
// chapters, audio, subtitles, angles, the disc's menus, frame steps), the
// Video menu's deinterlace modes and black-bar crop, the two frame-step buttons in the tools
// strip and the frame label beside the time label. The menus are built
// from the disc each time they open, marked with the current choice, and
// act through the player's DiscNavigation. The deinterlace mode, the crop and
// the history budget come from Preferences.ini; a change is saved at once.
#include "playback/discnavigation.h"
#include "settings/languagereader.h"
#include "settings/preferences.h"
#include "settings/settings.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;
class QToolButton;
class QWidget;

namespace framelift {

class PlaybackState;

class FrameLabel;
class GoToDialog;
class Player;

class NavigationMenus : public QObject {
    Q_OBJECT
public:
    struct Places {
        QMenuBar* menuBar = nullptr;
        QMenu* before = nullptr;           // the new menus go before this one (Tools)
        QWidget* toolsFrame = nullptr;     // the step buttons' strip
        const PlaybackState* state = nullptr; // whether the media controls are on
        QLabel* timeLabel = nullptr;
        QLabel* heading = nullptr;         // the label on the time label's row
        QTimer* tick = nullptr;            // the movie timer: the frame label and the buttons follow it
        QWidget* window = nullptr;         // takes the shortcuts and the tips' pointer moves
    };
    NavigationMenus(Player& player, Settings& settings, Preferences& preferences, const LanguageReader& lang,
                    const Places& places);

    QMenu* playbackMenu = nullptr;
    QAction* goToCommand = nullptr;
    QMenu* titleMenu = nullptr;
    QMenu* chapterMenu = nullptr;
    QAction* previousChapterCommand = nullptr;
    QAction* nextChapterCommand = nullptr;
    QMenu* audioMenu = nullptr;
    QMenu* subtitleMenu = nullptr;
    QMenu* angleMenu = nullptr;
    QMenu* discMenu = nullptr;
    QAction* titleMenuCommand = nullptr;
    QAction* rootMenuCommand = nullptr;
    QAction* previousFrameCommand = nullptr;
    QAction* nextFrameCommand = nullptr;
    QMenu* videoMenu = nullptr;
    QMenu* deinterlaceMenu = nullptr;
    QList<QAction*> deinterlaceModes; // in the order of AllDeinterlaceModes()
    QAction* stillSubtitlesCommand = nullptr; // checked: stills carry the subtitle shown
    QAction* cropCommand = nullptr;   // Video > Crop Black Bars, checked while cropping
    QToolButton* previousFrameButton = nullptr;
    QToolButton* nextFrameButton = nullptr;
    FrameLabel* frameLabel = nullptr;

    // The player's navigation side; null for a player without one.
    DiscNavigation* navigation() const { return nav_; }

    void ApplyCaptions();
    // Hands the preferences to the player (after Preferences.ini was read).
    void ApplyPreferences();
    // The language key of a control's tip; "" for controls not its own.
    QString TipKey(QWidget* control) const;

    // Commands, public so tests can drive them the way the menus do.
    void GoToCommand();
    void ChooseDeinterlace(DeinterlaceMode mode);
    void ChooseStillSubtitles(bool on);
    void ChooseCrop(CropMode mode);
    // Rebuilds the Playback menu's lists from the disc.
    void Rebuild();
    // One tick: the step controls follow the media controls, the frame label the player.
    void Refresh();

    // The Go To dialog, once it was shown (tests play the user's part through the Ui seam).
    GoToDialog* goToDialog() const;

private:
    QString T(const char* key) const;
    bool MediaOn() const;
    void SaveOrSay();

    Player& player_;
    Settings& settings_;
    Preferences& preferences_;
    const LanguageReader& lang_;
    Places places_;
    DiscNavigation* nav_ = nullptr;
    QActionGroup* deinterlaceGroup_ = nullptr;
    QPointer<GoToDialog> goToDialog_;
    bool controlsOn_ = false;   // the Playback menu and the step buttons are on
    int shownTitle_ = -1;   // the title the lists were built for
    int shownChapter_ = -1; // and its chapter
    QString frameFormat_; // the frame label's text, looked up with the captions
};

} // namespace framelift
