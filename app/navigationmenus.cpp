/*
 * Builds the Playback and Video menus, the two frame-step buttons and the frame label into the
 * window places it is given, and routes every command through the player's DiscNavigation side.
 * Most commands are gated by a check that is made again when they fire. The lists inside Playback
 * are rebuilt from the disc whenever the menu opens, and on any tick where the title or chapter
 * has moved. Refresh runs on the window's tick; it switches the controls on and off with the media
 * state and updates the exact-frame label. Preference choices are applied to the player at once
 * and saved straight away.
 */
#include "app/navigationmenus.h"

#include "app/framelabel.h"
#include "app/gotodialog.h"
#include "app/icons.h"
#include "disc/timecode.h"
#include "playback/playbackstate.h"
#include "playback/player.h"
#include "settings/preferencekeys.h"
#include "system/ui.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>

namespace framelift {

namespace {

// The step buttons' places in the tools strip, after the capture buttons
// (x = 192 is taken), in the size of the others.
constexpr QRect kPreviousFrameButton(240, 0, 49, 38);
constexpr QRect kNextFrameButton(288, 0, 49, 38);

// Language keys of the deinterlace modes, in menu order.
const char* const kModeKeys[] = {"188", "197", "198", "199", "200", "201", "202", "203"};

// Negative lengths count as zero and milliseconds are truncated to whole seconds. For example,
// 3725900 ms is 3725 s, shown as "01:02:05". The hour field is not wrapped, and width 2 is only a
// minimum.
QString Duration(qint64 ms)
{
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// An empty code stays empty so callers can fall back to a track name. A code Qt does not know maps
// to AnyLanguage and is shown as it stands: "de" becomes "German", while an unknown code such as
// "xx" stays "xx".
QString LanguageName(const QString& code)
{
    if (code.isEmpty())
        return {};
    const QLocale::Language language = QLocale::codeToLanguage(code);
    return language == QLocale::AnyLanguage || language == QLocale::C ? code : QLocale::languageToString(language);
}

// Only 6 channels gets the "5.1" name; any other count is shown with ".0", so 2 gives "2.0" and 8
// gives "8.0".
QString Channels(int channels)
{
    return channels == 6 ? QStringLiteral("5.1") : QStringLiteral("%1.0").arg(channels);
}

// Menu texts show "&" as the access-key mark; names from a disc are shown as they stand.
QString Plain(QString text)
{
    // Doubling each mark makes "Tom & Jerry" show its ampersand instead of underlining the letter
    // after it.
    return text.replace(u'&', QStringLiteral("&&"));
}

QString WithoutAccessKey(QString text)
{
    // Menu captions reused inside item texts lose their marks, so "&Title" becomes "Title".
    return text.remove(u'&');
}

// Fills a submenu with checkable items, the current one checked.
template <typename Each>
void Fill(QMenu* menu, Each&& each)
{
    // Clearing first drops the previous build's items, so each Fill shows only the current list.
    menu->clear();
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    // The caller gets an add callback taking a text, a checked flag and a handler; the shared
    // exclusive group keeps at most one item checked.
    each([&](const QString& text, bool checked, auto&& act) {
        QAction* a = menu->addAction(text);
        a->setCheckable(true);
        a->setChecked(checked);
        group->addAction(a);
        // The handler is connected with the menu as context, so it is disconnected together with
        // the menu.
        QObject::connect(a, &QAction::triggered, menu, std::forward<decltype(act)>(act));
    });
    // A submenu that ends up with no items is disabled rather than shown empty.
    menu->setEnabled(!menu->isEmpty());
}

} // namespace

// nav_ stays null for a player with no navigation side; every gated command and Rebuild then do
// nothing.
NavigationMenus::NavigationMenus(Player& player, Settings& settings, Preferences& preferences,
                                 const LanguageReader& lang, const Places& places)
    : QObject(places.window)
    , player_(player)
    , settings_(settings)
    , preferences_(preferences)
    , lang_(lang)
    , places_(places)
    , nav_(dynamic_cast<DiscNavigation*>(&player))
{
    QMenuBar* bar = places.menuBar;
    playbackMenu = new QMenu(QStringLiteral("&Playback"), bar);
    playbackMenu->setObjectName(QStringLiteral("playbackMenu"));
    bar->insertMenu(places.before->menuAction(), playbackMenu);
    goToCommand = playbackMenu->addAction(QStringLiteral("&Go To..."));
    goToCommand->setShortcut(Qt::CTRL | Qt::Key_G);
    playbackMenu->addSeparator();
    titleMenu = playbackMenu->addMenu(QStringLiteral("&Title"));
    chapterMenu = playbackMenu->addMenu(QStringLiteral("&Chapter"));
    previousChapterCommand = playbackMenu->addAction(QStringLiteral("Pre&vious Chapter"));
    previousChapterCommand->setShortcut(Qt::Key_PageUp);
    nextChapterCommand = playbackMenu->addAction(QStringLiteral("Ne&xt Chapter"));
    nextChapterCommand->setShortcut(Qt::Key_PageDown);
    playbackMenu->addSeparator();
    audioMenu = playbackMenu->addMenu(QStringLiteral("&Audio"));
    subtitleMenu = playbackMenu->addMenu(QStringLiteral("&Subtitles"));
    angleMenu = playbackMenu->addMenu(QStringLiteral("A&ngle"));
    discMenu = playbackMenu->addMenu(QStringLiteral("Disc &Menu"));
    titleMenuCommand = discMenu->addAction(QStringLiteral("&Title Menu"));
    rootMenuCommand = discMenu->addAction(QStringLiteral("&Root Menu"));
    playbackMenu->addSeparator();
    previousFrameCommand = playbackMenu->addAction(QStringLiteral("Previous Frame"));
    previousFrameCommand->setShortcut(Qt::Key_Comma);
    nextFrameCommand = playbackMenu->addAction(QStringLiteral("Next Frame"));
    nextFrameCommand->setShortcut(Qt::Key_Period);
    // Playback starts disabled to match controlsOn_ being false; the first Refresh with media on
    // enables it.
    playbackMenu->setEnabled(false);
    playbackMenu->menuAction()->setEnabled(false);

    videoMenu = new QMenu(QStringLiteral("&Video"), bar);
    videoMenu->setObjectName(QStringLiteral("videoMenu"));
    bar->insertMenu(places.before->menuAction(), videoMenu);
    deinterlaceMenu = videoMenu->addMenu(QStringLiteral("&Deinterlace"));
    deinterlaceGroup_ = new QActionGroup(this);
    deinterlaceGroup_->setExclusive(true);
    // Items are created in AllDeinterlaceModes() order. ApplyCaptions indexes kModeKeys by the
    // same position, so kModeKeys needs at least as many entries as there are modes.
    for (const DeinterlaceMode mode : AllDeinterlaceModes()) {
        QAction* a = deinterlaceMenu->addAction(DeinterlaceName(mode));
        a->setCheckable(true);
        a->setData(DeinterlaceName(mode));
        deinterlaceGroup_->addAction(a);
        deinterlaceModes << a;
        connect(a, &QAction::triggered, this, [this, mode] { ChooseDeinterlace(mode); });
    }
    stillSubtitlesCommand = videoMenu->addAction(QStringLiteral("Stills With &Subtitles"));
    stillSubtitlesCommand->setCheckable(true);
    // The check shows the preference's fallback until ApplyPreferences sets the saved value.
    stillSubtitlesCommand->setChecked(kStillSubtitlesPreference.fallback);
    connect(stillSubtitlesCommand, &QAction::triggered, this, [this](bool on) { ChooseStillSubtitles(on); });
    cropCommand = videoMenu->addAction(QStringLiteral("Crop Black Bars"));
    cropCommand->setObjectName(QStringLiteral("cropCommand"));
    cropCommand->setCheckable(true);
    connect(cropCommand, &QAction::triggered, this,
            [this](bool checked) { ChooseCrop(checked ? CropMode::Auto : CropMode::Off); });

    auto makeButton = [&](const char* name, int direction, QRect place) {
        auto* b = new QToolButton(places.toolsFrame);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(place);
        b->setIcon(StepIcon(direction));
        // The icon is 60% of the button height: 38 px gives 22.8, truncated to 22 px square.
        b->setIconSize(QSize(int(place.height() * 0.6), int(place.height() * 0.6)));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMouseTracking(true);
        // Each button starts disabled and is enabled only by Refresh once media is on.
        b->setEnabled(false);
        // Held down, it steps on like the key.
        b->setAutoRepeat(true);
        // After a 400 ms hold the button repeats every 40 ms, which is about 25 frame steps a
        // second.
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(40);
        // The window filters the button's events for its tip line; TipKey gives the text key for
        // it.
        b->installEventFilter(places.window); // the window's tool-tip line
        return b;
    };
    previousFrameButton = makeButton("previousFrameButton", -1, kPreviousFrameButton);
    nextFrameButton = makeButton("nextFrameButton", 1, kNextFrameButton);

    frameLabel = new FrameLabel(places.timeLabel, places.heading, places.timeLabel->parentWidget());

    // The shortcuts work while the window shows, not only while the menu is
    // open; steps and chapters also in the player's full-screen view.
    places.window->addActions({goToCommand, previousChapterCommand, nextChapterCommand, previousFrameCommand,
                               nextFrameCommand});
    // Chapter and frame shortcuts use ApplicationShortcut so they also fire from the full-screen
    // view. Go To keeps the default window-only context.
    for (QAction* a : {previousChapterCommand, nextChapterCommand, previousFrameCommand, nextFrameCommand})
        a->setShortcutContext(Qt::ApplicationShortcut);

    // The check is made again when a command fires, because the enabled states only follow the
    // media state on Refresh's tick. It also guards the nav_ dereference.
    auto whenOn = [this](auto action) {
        return [this, action] {
            if (nav_ && MediaOn())
                action();
        };
    };
    connect(goToCommand, &QAction::triggered, this, whenOn([this] { GoToCommand(); }));
    connect(previousChapterCommand, &QAction::triggered, this, whenOn([this] { nav_->PreviousChapter(); }));
    connect(nextChapterCommand, &QAction::triggered, this, whenOn([this] { nav_->NextChapter(); }));
    connect(previousFrameCommand, &QAction::triggered, this, whenOn([this] { nav_->StepFrame(-1); }));
    connect(nextFrameCommand, &QAction::triggered, this, whenOn([this] { nav_->StepFrame(1); }));
    connect(previousFrameButton, &QToolButton::clicked, this, whenOn([this] { nav_->StepFrame(-1); }));
    connect(nextFrameButton, &QToolButton::clicked, this, whenOn([this] { nav_->StepFrame(1); }));
    connect(titleMenuCommand, &QAction::triggered, this, whenOn([this] { nav_->ShowDiscMenu(DiscMenu::Title); }));
    connect(rootMenuCommand, &QAction::triggered, this, whenOn([this] { nav_->ShowDiscMenu(DiscMenu::Root); }));
    // The lists are built fresh each time Playback opens, so they reflect the current disc state.
    connect(playbackMenu, &QMenu::aboutToShow, this, &NavigationMenus::Rebuild);
    // Without a tick, Refresh never runs on its own, and the step controls and frame label stay
    // off.
    if (places.tick)
        connect(places.tick, &QTimer::timeout, this, &NavigationMenus::Refresh);

    if (nav_) {
        // Said once for each failed request, through the window's message seam.
        nav_->onReadFailure = [this](DiscError error) {
            // Each failed read request produces one critical message; key "010" supplies the
            // message title.
            ui().message(lang_.Text(DiscErrorKey(error)), lang_.Text(QStringLiteral("010")), MsgIcon::Critical);
        };
    }
}

QString NavigationMenus::T(const char* key) const
{
    return lang_.Text(QString::fromLatin1(key));
}

bool NavigationMenus::MediaOn() const
{
    // A missing PlaybackState counts as media off.
    return places_.state && places_.state->MediaOn();
}

void NavigationMenus::ApplyCaptions()
{
    playbackMenu->setTitle(T("180"));
    goToCommand->setText(T("181"));
    titleMenu->setTitle(T("182"));
    chapterMenu->setTitle(T("183"));
    previousChapterCommand->setText(T("184"));
    nextChapterCommand->setText(T("185"));
    audioMenu->setTitle(T("186"));
    subtitleMenu->setTitle(T("187"));
    angleMenu->setTitle(T("189"));
    discMenu->setTitle(T("190"));
    titleMenuCommand->setText(T("191"));
    rootMenuCommand->setText(T("192"));
    previousFrameCommand->setText(T("193"));
    nextFrameCommand->setText(T("194"));
    videoMenu->setTitle(T("195"));
    deinterlaceMenu->setTitle(T("196"));
    // kModeKeys is indexed by position, in the same order the mode items were created.
    for (int i = 0; i < deinterlaceModes.size(); ++i)
        deinterlaceModes[i]->setText(T(kModeKeys[i]));
    stillSubtitlesCommand->setText(T("250"));
    cropCommand->setText(T("255"));
    frameFormat_ = T("208");
    // Marking the lists stale makes Refresh's title comparison call Rebuild, which puts the new
    // title and chapter words into the items.
    shownTitle_ = -1; // the lists' texts too, when they are built next
}

QString NavigationMenus::TipKey(QWidget* control) const
{
    // The step buttons share their tip keys with the Previous and Next Frame captions.
    if (control == previousFrameButton)
        return QStringLiteral("193");
    if (control == nextFrameButton)
        return QStringLiteral("194");
    return {};
}

void NavigationMenus::ApplyPreferences()
{
    // setChecked does not emit triggered, so restoring the checks here does not call the Choose
    // methods and does not save again.
    const DeinterlaceMode mode = preferences_.Get(kDeinterlacePreference);
    const QList<DeinterlaceMode> all = AllDeinterlaceModes();
    for (int i = 0; i < all.size(); ++i)
        deinterlaceModes[i]->setChecked(all[i] == mode);
    const bool subtitles = preferences_.Get(kStillSubtitlesPreference);
    stillSubtitlesCommand->setChecked(subtitles);
    const CropMode crop = preferences_.Get(kCropPreference);
    cropCommand->setChecked(crop == CropMode::Auto);
    if (nav_) {
        nav_->SetDeinterlace(mode);
        nav_->SetStillSubtitles(subtitles);
        nav_->SetCrop(crop);
        // The preference is in megabytes and is shifted into bytes, so 256 becomes 268435456.
        // Widening to qint64 before the shift keeps values of 2048 and above from overflowing a
        // 32-bit int.
        nav_->SetHistoryBudget(qint64(preferences_.Get(kHistoryMBPreference)) << 20);
    }
}

void NavigationMenus::SaveOrSay()
{
    QString error;
    // A failed save is reported with key "209" and the reason on its own line. The new setting
    // still stays in effect for this run.
    if (!preferences_.Save(&error))
        ui().message(T("209") + u'\n' + error, lang_.Text(QStringLiteral("010")), MsgIcon::Critical);
}

void NavigationMenus::ChooseDeinterlace(DeinterlaceMode mode)
{
    // The checks are set here too, so the method gives the same result when a test calls it
    // directly instead of through the menu.
    const QList<DeinterlaceMode> all = AllDeinterlaceModes();
    for (int i = 0; i < all.size(); ++i)
        deinterlaceModes[i]->setChecked(all[i] == mode);
    if (nav_)
        nav_->SetDeinterlace(mode);
    preferences_.Set(kDeinterlacePreference, mode);
    SaveOrSay();
}

void NavigationMenus::ChooseStillSubtitles(bool on)
{
    stillSubtitlesCommand->setChecked(on);
    if (nav_)
        nav_->SetStillSubtitles(on);
    preferences_.Set(kStillSubtitlesPreference, on);
    SaveOrSay();
}

void NavigationMenus::ChooseCrop(CropMode mode)
{
    cropCommand->setChecked(mode == CropMode::Auto);
    if (nav_)
        nav_->SetCrop(mode);
    preferences_.Set(kCropPreference, mode);
    SaveOrSay();
}

void NavigationMenus::GoToCommand()
{
    if (!nav_)
        return;
    const int title = nav_->CurrentTitle();
    // Titles are numbered from 1, and GoToCommand treats anything at or below zero as having no
    // frames.
    if (title <= 0)
        return; // a disc's menu has no frames to go to
    const std::optional<TitleInfo> info = nav_->TitleDetails(title);
    if (!info)
        return; // the reader said why
    // The dialog is created only once and parented to the window. The QPointer becomes null if the
    // dialog is deleted, which is why it is tested again after exec.
    if (!goToDialog_)
        goToDialog_ = new GoToDialog(lang_, places_.window);
    goToDialog_->Prepare(*info, lang_.OkCaption(), lang_.CancelCaption());
    // The player is asked to move only after an accepted dialog that reports a non-negative frame.
    if (ui().exec(*goToDialog_) == QDialog::Accepted && goToDialog_ && goToDialog_->frame() >= 0)
        nav_->GoToFrame(title, goToDialog_->frame());
}

GoToDialog* NavigationMenus::goToDialog() const
{
    return goToDialog_;
}

void NavigationMenus::Rebuild()
{
    if (!nav_)
        return;
    const DiscStructure& disc = nav_->Structure();
    const int current = nav_->CurrentTitle();
    const QString titleWord = WithoutAccessKey(T("182"));
    const QString chapterWord = WithoutAccessKey(T("183"));

    Fill(titleMenu, [&](auto add) {
        // Each item reads like "Title 3 (01:02:05)", and the title currently playing is checked.
        for (const TitleInfo& t : disc.titles)
            add(QStringLiteral("%1 %2 (%3)").arg(titleWord).arg(t.number).arg(Duration(t.lengthMs)),
                t.number == current, [this, n = t.number] { nav_->ChooseTitle(n); });
    });
    const int chapter = nav_->CurrentChapter();
    // Title can return null, for example while a disc menu plays; the chapter list then stays
    // empty and disabled.
    const TitleInfo* title = disc.Title(current);
    Fill(chapterMenu, [&](auto add) {
        if (!title)
            return;
        for (const ChapterInfo& c : title->chapters)
            add(QStringLiteral("%1 %2 (%3)").arg(chapterWord).arg(c.number).arg(Duration(c.startMs)),
                c.number == chapter, [this, n = c.number] { nav_->ChooseChapter(n); });
    });
    // With 12 chapters: at chapter 1 only Next is on, and at chapter 12 only Previous is on. With
    // no title, or chapter 0, both are off.
    previousChapterCommand->setEnabled(title && chapter > 1);
    nextChapterCommand->setEnabled(title && chapter > 0 && chapter < title->chapters.size());

    const int audio = nav_->CurrentAudio();
    Fill(audioMenu, [&](auto add) {
        int index = 0;
        for (const PlayerTrack& t : nav_->AudioTracks()) {
            ++index;
            const QString language = LanguageName(t.language);
            // Items are numbered by list position starting at 1, not by track id; the check and
            // the handler use the id. Tracks without a format show only their name, and an empty
            // language shows as "-".
            const QString text = t.format.isEmpty()
                                     ? QStringLiteral("%1: %2").arg(index).arg(Plain(t.name))
                                     : QStringLiteral("%1: %2 (%3 %4)")
                                           .arg(index)
                                           .arg(Plain(language.isEmpty() ? QStringLiteral("-") : language))
                                           .arg(t.format, Channels(t.channels));
            add(text, t.id == audio, [this, id = t.id] { nav_->ChooseAudio(id); });
        }
    });
    const int subtitle = nav_->CurrentSubtitle();
    Fill(subtitleMenu, [&](auto add) {
        // The first item, with key "188", passes -1 to ChooseSubtitle and is checked whenever the
        // current subtitle is negative.
        add(T("188"), subtitle < 0, [this] { nav_->ChooseSubtitle(-1); });
        int index = 0;
        for (const PlayerTrack& t : nav_->Subtitles()) {
            ++index;
            const QString language = LanguageName(t.language);
            // The track name is shown only when the language code yields no name.
            add(QStringLiteral("%1: %2").arg(index).arg(Plain(language.isEmpty() ? t.name : language)),
                t.id == subtitle, [this, id = t.id] { nav_->ChooseSubtitle(id); });
        }
    });
    // Only a title shot from more than one angle offers a choice.
    const int angles = nav_->AngleCount();
    // With fewer than two angles the list stays empty; Fill then disables it, and it is hidden
    // below.
    Fill(angleMenu, [&](auto add) {
        if (angles < 2)
            return;
        for (int a = 1; a <= angles; ++a)
            add(QString::number(a), a == nav_->CurrentAngle(), [this, a] { nav_->ChooseAngle(a); });
    });
    angleMenu->menuAction()->setVisible(angles > 1);
    const bool hasTitleMenu = nav_->HasDiscMenu(DiscMenu::Title);
    const bool hasRootMenu = nav_->HasDiscMenu(DiscMenu::Root);
    titleMenuCommand->setEnabled(hasTitleMenu);
    rootMenuCommand->setEnabled(hasRootMenu);
    discMenu->setEnabled(hasTitleMenu || hasRootMenu);
    // Go To is enabled only for a real title, matching GoToCommand's own check on the title
    // number.
    goToCommand->setEnabled(current > 0);
    // Recording what was built lets Refresh rebuild only when the title or chapter actually moves.
    shownTitle_ = current;
    shownChapter_ = chapter;
}

void NavigationMenus::Refresh()
{
    const bool on = nav_ && MediaOn();
    // The enabled states are written only when the media state flips, not on every tick.
    if (controlsOn_ != on) {
        controlsOn_ = on;
        playbackMenu->setEnabled(on);
        playbackMenu->menuAction()->setEnabled(on);
        previousFrameButton->setEnabled(on);
        nextFrameButton->setEnabled(on);
    }
    // The lists follow the title and the chapter, also while the menu is not open.
    if (on && (nav_->CurrentTitle() != shownTitle_ || nav_->CurrentChapter() != shownChapter_))
        Rebuild();
    const FrameInfo exact = on ? nav_->ExactFrame() : FrameInfo{};
    // With media off, the label gets a default FrameInfo. The label stays empty unless the player
    // reports an exact frame, and then it is filled with the frame number and the timecode.
    frameLabel->Show(exact.exact ? frameFormat_.arg(exact.frame).arg(exact.timecode) : QString());
}

} // namespace framelift
