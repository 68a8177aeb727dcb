#include "app/mainform.h"

#include "about/aboutform.h"
#include "app/capturecommands.h"
#include "app/contactsheetcommand.h"
#include "app/framecommands.h"
#include "app/icons.h"
#include "app/navigationmenus.h"
#include "app/seekpreview.h"
#include "playback/snapshotoptions.h"
#include "settings/preferencekeys.h"
#include "settings/optionsdialog.h"
#include "settings/timedsnapshotsdialog.h"
#include "system/driveenumerator.h"
#include "system/fileorfolderdialog.h"
#include "system/ownfile.h"
#include "system/ui.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

namespace framelift {

namespace {

// A skin is a style sheet; one larger than this is not read past it.
constexpr qint64 kMaxSkinBytes = 256 * 1024;

// A control of the window: made under parent, named, at its design place.
template <typename T>
T* place(QWidget* parent, const char* name, const LayoutRect& r)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(PixelRect(r));
    return w;
}

QToolButton* makeButton(QWidget* parent, const char* name, Glyph glyph, const LayoutRect& r)
{
    auto* b = place<QToolButton>(parent, name, r);
    b->setIcon(GlyphIcon(glyph));
    b->setIconSize(QSize(int(r.Height * 0.6), int(r.Height * 0.6)));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMouseTracking(true);
    return b;
}

} // namespace

MainForm::MainForm(Settings& settings, std::unique_ptr<Player> player, QWidget* parent)
    : QMainWindow(parent)
    , settings_(settings)
    , lang_(settings)
    , player_(std::move(player))
{
    setWindowTitle(QStringLiteral("Framelift"));
    setWindowIcon(GlyphIcon(Glyph::App));
    setAcceptDrops(true);
    rects_ = DesignLayout::Rects();
    BuildWidgets();
    BuildMenus();

    MediaControls c;
    c.editMenu = editMenu;
    c.continuousSnapshots = continuousSnapshots;
    c.timedSnapshots = timedSnapshots;
    c.snapshotButton = snapshotButton;
    c.fullScreenButton = fullScreenButton;
    c.continuousSnapshotsButton = continuousSnapshotsButton;
    c.timedSnapshotsButton = timedSnapshotsButton;
    c.playButton = playButton;
    c.stopButton = stopButton;
    c.pauseButton = pauseButton;
    c.rewindButton = rewindButton;
    c.ffButton = ffButton;
    c.muteStatus = muteStatus;
    c.volumeSlider = volumeSlider;
    c.movieProgress = movieProgress;
    c.timeElapsed = timeElapsed;
    c.logoHide = logoHide;
    c.snapshotsTimer = snapshotsTimer;
    transport_ = std::make_unique<Transport>(*player_, settings_, lang_, c, [this] { return AskInterval(); });

    chooseImage = [this] {
        // An ISO file, or a disc folder (the one holding VIDEO_TS, or VIDEO_TS itself).
        FileOrFolderDialog dialog(this, lang_.Text(QStringLiteral("035")).remove(u'&'));
        dialog.setNameFilter(lang_.Text(QStringLiteral("038")));
        if (ui().exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    ConnectControls();
    captureCommands = new CaptureCommands(*player_, settings_, lang_, transport_->state(), fileMenu, separator1, editMenu, this);
    frameCommands = new FrameCommands(*player_, settings_, lang_, *transport_, editMenu, toolsFrame, movieProgress,
                                      movieTimer, this);
    frameCommands->eachFrameButton->installEventFilter(this); // its tool tip
    contactSheet = new ContactSheetCommand(settings_, lang_, transport_->state(), *player_, *frameCommands->rangeSave,
                                           fileMenu, separator1, this);
    navigation = new NavigationMenus(*player_, settings_, preferences, lang_,
                                     {menuBar(), toolsMenu, toolsFrame, &transport_->state(), timeElapsed,
                                      mediaActionsTitle, movieTimer, this});
    seekPreview = new SeekPreview(movieProgress, *player_, *transport_, lang_);

    ResizeToDesign();
}

MainForm::~MainForm()
{
    UnloadSecondaryWindows();
    movieTimer->stop();
    // Its reader ends before the player and the transport it asks go.
    delete seekPreview;
    seekPreview = nullptr;
    // The frame jobs stop reading while the player's writer still takes their frames.
    delete frameCommands;
    frameCommands = nullptr;
    // The transport refers to the player and the widgets; it goes first,
    // then the player, while its stage widget still has its parent.
    transport_.reset();
    if (stage)
        stage->setParent(nullptr);
    player_.reset();
}

void MainForm::BuildWidgets()
{
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setAutoFillBackground(true);
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, QColor(230, 230, 230));
    client->setPalette(pal);
    setCentralWidget(client);

    const LayoutRects& r = rects_;
    stage = player_->stageWidget();
    stage->setParent(client);
    stage->setObjectName(QStringLiteral("stage"));
    stage->setGeometry(PixelRect(r.stage));

    logoHide = place<QLabel>(client, "logoHide", r.logoHide);
    logoHide->setAutoFillBackground(true);
    QPalette white = logoHide->palette();
    white.setColor(QPalette::Window, Qt::white);
    logoHide->setPalette(white);
    logoHide->setAlignment(Qt::AlignCenter);
    logoHide->setPixmap(GlyphIcon(Glyph::App).pixmap(64, 64));

    movieProgress = place<QProgressBar>(client, "movieProgress", r.movieProgress);
    movieProgress->setRange(0, 100);
    movieProgress->setTextVisible(false);
    movieProgress->setCursor(Qt::PointingHandCursor);

    mediaActionsTitle = place<QLabel>(client, "mediaActionsTitle", r.mediaActionsTitle);
    mediaActionsTitle->setText(QStringLiteral("Media Actions"));

    timeElapsed = place<QLabel>(client, "timeElapsed", r.timeElapsed);
    timeElapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    controlFrame = place<QWidget>(client, "controlFrame", r.controlFrame);
    const auto& t = DesignLayout::transportButtons;
    rewindButton = makeButton(controlFrame, "rewindButton", Glyph::Rewind, t[0]);
    playButton = makeButton(controlFrame, "playButton", Glyph::Play, t[1]);
    pauseButton = makeButton(controlFrame, "pauseButton", Glyph::Pause, t[2]);
    stopButton = makeButton(controlFrame, "stopButton", Glyph::Stop, t[3]);
    ffButton = makeButton(controlFrame, "ffButton", Glyph::FastForward, t[4]);
    muteStatus = makeButton(controlFrame, "muteStatus", Glyph::SoundOn, r.muteStatus);
    muteStatus->setText(QStringLiteral("U"));
    volumeSlider = place<QSlider>(controlFrame, "volumeSlider", r.volumeSlider);
    volumeSlider->setOrientation(Qt::Horizontal);
    volumeSlider->setRange(0, 100);
    volumeSlider->setMouseTracking(true);
    // The arrow keys belong to the disc's menus; the mouse and the wheel still work the slider.
    volumeSlider->setFocusPolicy(Qt::NoFocus);

    editTitle = place<QLabel>(client, "editTitle", r.editTitle);
    editTitle->setText(QStringLiteral("Media Tools"));

    toolsFrame = place<QWidget>(client, "toolsFrame", r.toolsFrame);
    const auto& k = DesignLayout::toolButtons;
    snapshotButton = makeButton(toolsFrame, "snapshotButton", Glyph::Snapshot, k[0]);
    continuousSnapshotsButton = makeButton(toolsFrame, "continuousSnapshotsButton", Glyph::Continuous, k[1]);
    timedSnapshotsButton = makeButton(toolsFrame, "timedSnapshotsButton", Glyph::Timed, k[2]);
    fullScreenButton = makeButton(toolsFrame, "fullScreenButton", Glyph::FullScreen, k[3]);

    toolTips = place<QLabel>(client, "toolTips", r.toolTips);
    for (QLabel* label : {mediaActionsTitle, timeElapsed, editTitle, toolTips}) {
        label->setPalette(pal);
        // Texts from a pack are shown as they stand, never as markup.
        label->setTextFormat(Qt::PlainText);
    }

    movieTimer = new QTimer(this);
    movieTimer->setInterval(10);
    // Continuous capture runs on this timer: keep its ticks to the millisecond.
    movieTimer->setTimerType(Qt::PreciseTimer);
    snapshotsTimer = new QTimer(this);
    snapshotsTimer->setInterval(1000);
    toolTipTimer = new QTimer(this);
    toolTipTimer->setInterval(3000);
}

void MainForm::BuildMenus()
{
    fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    openMenu = fileMenu->addMenu(QStringLiteral("&Open DVD"));
    dvdsList << openMenu->addAction(PlaybackState::DesignedDriveCaption());
    openMenu->addSeparator();
    openImageCommand = openMenu->addAction(QStringLiteral("Disc &Image or Folder..."));
    separator1 = fileMenu->addSeparator();
    separator1->setVisible(false);
    exitCommand = fileMenu->addAction(QStringLiteral("E&xit"));

    editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    editMenu->setEnabled(false);
    snapshotCommand = editMenu->addAction(QStringLiteral("&Snapshot"));
    snapshotCommand->setShortcut(Qt::CTRL | Qt::Key_F1);
    continuousSnapshots = editMenu->addAction(QStringLiteral("&Continuous Snapshots"));
    continuousSnapshots->setShortcut(Qt::CTRL | Qt::Key_F2);
    timedSnapshots = editMenu->addAction(QStringLiteral("&Timed Snapshots"));
    timedSnapshots->setShortcut(Qt::CTRL | Qt::Key_F3);
    editMenu->addSeparator();
    fullScreenMenu = editMenu->addAction(QStringLiteral("Full Screen"));
    fullScreenMenu->setShortcut(Qt::CTRL | Qt::Key_F4);
    // The shortcuts work while the window shows, not only while the menu is open.
    addActions({snapshotCommand, continuousSnapshots, timedSnapshots, fullScreenMenu});

    toolsMenu = menuBar()->addMenu(QStringLiteral("&Tools"));
    optionsMenuCommand = toolsMenu->addAction(QStringLiteral("&Options"));

    helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    howToUseMenu = helpMenu->addAction(QStringLiteral("&How to use?"));
    helpMenu->addSeparator();
    aboutMenu = helpMenu->addAction(QStringLiteral("&About"));
}

// The mute button's icon shows the mute state, as its text "U"/"V" does.
void MainForm::ShowMuteState()
{
    muteStatus->setIcon(GlyphIcon(transport_->state().Muted() ? Glyph::SoundOff : Glyph::SoundOn));
}

void MainForm::ConnectControls()
{
    Transport* t = transport_.get();
    connect(playButton, &QToolButton::clicked, t, &Transport::Play);
    connect(pauseButton, &QToolButton::clicked, t, &Transport::Pause);
    connect(stopButton, &QToolButton::clicked, t, &Transport::Stop);
    connect(rewindButton, &QToolButton::clicked, t, &Transport::Rewind);
    connect(ffButton, &QToolButton::clicked, t, &Transport::FastForward);
    connect(muteStatus, &QToolButton::clicked, t, &Transport::Mute);
    connect(volumeSlider, &QSlider::valueChanged, this, [this] {
        if (!settingVolume_)
            transport_->VolumeChanged();
    });
    // However the sound is switched (the button, the volume, the desktop's
    // media controls), the icon follows the state.
    connect(&transport_->state(), &PlaybackState::mutedChanged, this, &MainForm::ShowMuteState);
    connect(snapshotButton, &QToolButton::clicked, t, &Transport::SnapshotButtonClick);
    connect(continuousSnapshotsButton, &QToolButton::clicked, t, &Transport::ContinuousToggle);
    connect(timedSnapshotsButton, &QToolButton::clicked, t, &Transport::TimedToggle);
    connect(fullScreenButton, &QToolButton::clicked, this, &MainForm::FullScreenToggle);

    // The Edit menu's items act only while the menu is on; a disabled menu
    // covers its items and their shortcuts.
    auto whenEditOn = [this](auto action) {
        return [this, action] {
            if (transport_->state().EditOn())
                action();
        };
    };
    connect(snapshotCommand, &QAction::triggered, this, whenEditOn([t] { t->Capture(); }));
    connect(continuousSnapshots, &QAction::triggered, this, whenEditOn([t] { t->ContinuousToggle(); }));
    connect(timedSnapshots, &QAction::triggered, this, whenEditOn([t] { t->TimedToggle(); }));
    connect(fullScreenMenu, &QAction::triggered, this, whenEditOn([this] { FullScreenToggle(); }));

    connect(fileMenu, &QMenu::aboutToShow, this, &MainForm::FileMenuOpening);
    connect(openImageCommand, &QAction::triggered, this, [this] {
        const QString path = chooseImage();
        if (!path.isEmpty())
            OpenImage(path);
    });
    connect(exitCommand, &QAction::triggered, this, &MainForm::ExitCommand);
    connect(optionsMenuCommand, &QAction::triggered, this, &MainForm::OptionsCommand);
    connect(howToUseMenu, &QAction::triggered, this, &MainForm::HowToUseCommand);
    connect(aboutMenu, &QAction::triggered, this, &MainForm::AboutCommand);

    connect(movieTimer, &QTimer::timeout, t, &Transport::MovieTick);
    connect(snapshotsTimer, &QTimer::timeout, t, &Transport::Capture);
    connect(toolTipTimer, &QTimer::timeout, this, [this] {
        toolTips->setText(QString());
        toolTipTimer->stop();
    });

    for (QWidget* w : std::initializer_list<QWidget*>{snapshotButton, continuousSnapshotsButton, timedSnapshotsButton,
                                                      fullScreenButton, rewindButton, playButton, pauseButton,
                                                      stopButton, ffButton, muteStatus, volumeSlider, movieProgress})
        w->installEventFilter(this);
}

LoadOutcome MainForm::Load()
{
    transport_->SetMediaControlsEnabled(false);
    logoHide->move(stage->x(), logoHide->y());
    settingVolume_ = true;
    volumeSlider->setValue(player_->SoundVolume());
    settingVolume_ = false;
    ShowTip(volumeSlider);
    movieProgress->setValue(0);
    recorded_ = RecordBottomDistances(DesignLayout::clientHeight, rects_);
    distancesRecorded_ = true;
    ApplySkin();

    // The reader also gives a blank LanguageFile its default, "English.ini".
    const LoadOutcome outcome = LoadSettings(settings_);
    preferences.Load(settings_.Paths);
    navigation->ApplyPreferences();
    seekPreview->SetOn(preferences.Get(kSeekPreviewPreference));
    transport_->BuildSnapshotOptions();
    // The window is not shown yet: size the client area to the window's size
    // now so the first pass lays out the design size.
    if (layout())
        layout()->activate();
    LayoutPass();
    ApplyCaptions();
    movieTimer->start();
    toolTipTimer->start();
    // The arrow keys and Enter work the disc's menus from the start.
    stage->setFocus();
    return outcome;
}

void MainForm::ApplySkin()
{
    const OwnFileRead skin = ReadOwnFile(settings_.Paths.SkinFile(), kMaxSkinBytes);
    if (!skin.ok())
        return;
    const QString sheet = QString::fromUtf8(skin.bytes);
    // Qt only warns about a style sheet it cannot parse and then drops it;
    // try it on a throwaway widget first so a broken skin leaves the plain look.
    static bool broken;
    broken = false;
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) {
        if (msg.contains(QStringLiteral("Could not parse")))
            broken = true;
    });
    {
        QWidget probe;
        probe.setStyleSheet(sheet);
        probe.ensurePolished();
    }
    qInstallMessageHandler(previous);
    if (broken)
        return;
    setStyleSheet(sheet);
    // Polished now, not when the window is first shown: the skin sizes the
    // menu bar, and the first layout pass must see the client area it leaves.
    ensurePolished();
    ResizeToDesign();
}

void MainForm::ResizeToDesign()
{
    // The window's own size is its design client size plus the menu bar.
    resize(int(DesignLayout::clientWidth), int(DesignLayout::clientHeight) + menuBar()->sizeHint().height());
}

void MainForm::UnloadSecondaryWindows()
{
    delete aboutForm.data();
    delete optionsDialog.data();
    delete timedSnapshotsDialog.data();
}

// --- Closing and exit ---------------------------------------------------

void MainForm::closeEvent(QCloseEvent* event)
{
    if (exiting_) {
        event->accept();
        return;
    }
    const bool loading = transport_->Loading();
    UnloadSecondaryWindows();
    if (loading)
        event->ignore();
    else
        event->accept();
}

void MainForm::ExitCommand()
{
    UnloadSecondaryWindows();
    exiting_ = true;
    movieTimer->stop();
    QCoreApplication::exit(0);
}

} // namespace framelift
