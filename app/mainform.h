#pragma once
// The main window: it hosts the player, the transport and capture controls,
// the menus and the three timers, and brings the secondary windows into
// existence. The logic lives in Transport (playback), the layout computation
// in layoutpass, the settings and texts in settings/; this class wires them.
#include "app/layoutpass.h"
#include "playback/player.h"
#include "playback/transport.h"
#include "settings/configfile.h"
#include "settings/languagereader.h"
#include "settings/preferences.h"
#include "system/driveenumerator.h"
#include "settings/settings.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSlider;
class QTimer;
class QToolButton;

namespace framelift {

class AboutForm;
class CaptureCommands;
struct DiscSource;
class ContactSheetCommand;
class FrameCommands;
class NavigationMenus;
class OptionsDialog;
class SeekPreview;
class TimedSnapshotsDialog;

class MainForm : public QMainWindow, private LayoutHost {
    Q_OBJECT
public:
    MainForm(Settings& settings, std::unique_ptr<Player> player, QWidget* parent = nullptr);
    ~MainForm() override;

    // The load handling after the single-instance test, in its order: the
    // controls' first state, the recorded distances, the skin, Config.cfg, the
    // snapshot options, one layout pass and the captions. Returns how the
    // settings were read; the caller reports a recovery once the splash is gone.
    LoadOutcome Load();

    void ApplyCaptions();
    void LayoutPass();

    // Commands, public so tests can drive them the way the menus do.
    void FileMenuOpening();                 // rebuilds the Open submenu
    void DvdsListClick(int index);          // opens the drive of item index
    // Opens an ISO file, a disc folder or a file in its VIDEO_TS. A path that
    // holds no disc is refused with the reason, once, and what plays goes on.
    void OpenImage(const QString& path);
    // The same for a path from outside that waits for an answer (a second
    // copy, the media applet): judged now, with "" in *refusal when the disc
    // will open, otherwise why not. The step returned opens it, or tells the
    // user why not, posted to run after the caller's answer; a caller that
    // could not deliver its answer drops the step, and nothing happens.
    std::function<void()> JudgeImage(const QString& path, QString* refusal);
    void OptionsCommand();
    void AboutCommand();
    void HowToUseCommand();
    void FullScreenToggle();
    void ExitCommand();

    Player& player() { return *player_; }
    Transport& transport() { return *transport_; }
    const LanguageReader& lang() const { return lang_; }
    const RecordedDistances& recordedDistances() const { return recorded_; }
    const LayoutRects& layoutRects() const { return rects_; }

    // Where the drive list comes from (tests point it at a folder tree).
    DriveSource driveSource;
    // Asks for a disc image or VIDEO_TS folder; "" when cancelled.
    std::function<QString()> chooseImage;

    // Controls, named as the program knows them.
    QWidget* client = nullptr;
    QWidget* stage = nullptr;
    QLabel* logoHide = nullptr;
    QProgressBar* movieProgress = nullptr;
    QLabel* mediaActionsTitle = nullptr;
    QLabel* timeElapsed = nullptr;
    QWidget* controlFrame = nullptr;
    QToolButton* rewindButton = nullptr;
    QToolButton* playButton = nullptr;
    QToolButton* pauseButton = nullptr;
    QToolButton* stopButton = nullptr;
    QToolButton* ffButton = nullptr;
    QToolButton* muteStatus = nullptr;
    QSlider* volumeSlider = nullptr;
    QLabel* editTitle = nullptr;
    QWidget* toolsFrame = nullptr;
    QToolButton* snapshotButton = nullptr;
    QToolButton* continuousSnapshotsButton = nullptr;
    QToolButton* timedSnapshotsButton = nullptr;
    QToolButton* fullScreenButton = nullptr;
    QLabel* toolTips = nullptr;

    QMenu* fileMenu = nullptr;
    QMenu* openMenu = nullptr;
    QList<QAction*> dvdsList;
    QAction* openImageCommand = nullptr;
    QAction* separator1 = nullptr;
    QAction* exitCommand = nullptr;
    QMenu* editMenu = nullptr;
    QAction* snapshotCommand = nullptr;
    QAction* continuousSnapshots = nullptr;
    QAction* timedSnapshots = nullptr;
    QAction* fullScreenMenu = nullptr;
    QMenu* toolsMenu = nullptr;
    QAction* optionsMenuCommand = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* howToUseMenu = nullptr;
    QAction* aboutMenu = nullptr;

    QTimer* movieTimer = nullptr;
    QTimer* snapshotsTimer = nullptr;
    QTimer* toolTipTimer = nullptr;

    QStringList DriveCaptions;

    // Edit > Copy Frame and File > Open Image Folder.
    CaptureCommands* captureCommands = nullptr;
    // Each Frame and its button, Mark In, Mark Out and Save Range.
    FrameCommands* frameCommands = nullptr;
    ContactSheetCommand* contactSheet = nullptr;
    // The Playback and Video menus, the frame-step buttons and the frame label.
    NavigationMenus* navigation = nullptr;
    // The picture of the hovered point over the progress bar.
    SeekPreview* seekPreview = nullptr;
    // Preferences.ini, read at start-up.
    Preferences preferences;

    // The secondary windows; null while they do not exist.
    QPointer<AboutForm> aboutForm;
    QPointer<OptionsDialog> optionsDialog;
    QPointer<TimedSnapshotsDialog> timedSnapshotsDialog;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWidgets();
    void BuildMenus();
    void ConnectControls();
    void ShowMuteState();
    void ApplySkin();
    void ResizeToDesign();
    void UnloadSecondaryWindows();
    void ShowTip(QWidget* control);
    QString TipKey(QWidget* control) const;
    std::optional<QString> AskInterval();
    bool DiscShowing() const;
    void OpenDisc(const DiscSource& source);

    // LayoutHost
    LayoutInput ReadLayoutInput() const override;
    void SetOuterWidthTwips(float twips) override;
    void SetOuterHeightTwips(float twips) override;
    void ApplyLayout(const LayoutRects& rects) override;
    float TwipsPerPixel() const;

    Settings& settings_;
    LanguageReader lang_;
    std::unique_ptr<Player> player_;
    std::unique_ptr<Transport> transport_;
    LayoutRects rects_;
    RecordedDistances recorded_;
    bool distancesRecorded_ = false;
    bool exiting_ = false;
    bool settingVolume_ = false;
};

} // namespace framelift
