/*
 * Drives the real window like a restless user: a seed fixes a weighted random sequence of clicks,
 * keys and menu choices, each after a random pause, while helpers answer dialogs, watch for hangs
 * and record saved images. Run sets up the program and helpers, builds the steps and enters the
 * event loop. Start opens the navigation disc, then NextStep and RunStep alternate until the step
 * count or time limit is reached, when Close and TryClose shut the window. Afterwards Run tears
 * the form down, checks the images and returns the findings in a StormReport.
 */
#include "commandstorm.h"

#include "commandstormdialogs.h"
#include "commandstormimages.h"
#include "commandstormwatch.h"
#include "windowprogram.h"

#include "app/capturecommands.h"
#include "app/framecommands.h"
#include "app/navigationmenus.h"
#include "app/rangedialog.h"
#include "app/rangesave.h"
#include "playback/stagewidget.h"
#include "capture/imagewriter.h"
#include "system/memory.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <random>

namespace framelift::test {

namespace {

// The fixture folder is fixed when the tests are built, and the disc images handed to the dialog
// helper come from it.
const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

// Nothing may stand still this long: a step, a wait inside the program, the close.
constexpr qint64 kHangMs = 90000;
// After the window is closed, the event loop must end within this.
constexpr int kCloseMs = 30000;

// One kind of user action. Its weight is its share of the draws out of the sum of all weights, and
// act receives the step's two random numbers to pick between variants.
struct Step {
    const char* name;
    int weight;
    std::function<void(quint32 a, quint32 b)> act;
};

class Storm {
public:
    // The generator is seeded from the options alone, so one seed replays the same steps.
    explicit Storm(const StormOptions& options)
        : options_(options)
        , rng_(options.seed)
    {
    }

    StormReport Run();

private:
    void Log(const QString& line);
    void BuildSteps();
    void Tick();
    void Start();
    void NextStep();
    void RunStep(const Step& step, int index, int gap, quint32 a, quint32 b);
    void Close();
    void TryClose();

    // The user's hands.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A disabled button is logged and left alone, as a user could not press it.
    void Click(QAbstractButton* button);
    void Trigger(QAction* action);
    // An even a uses the keyboard shortcut and an odd a uses the window's own button or command,
    // so both paths get exercised; for example, a=7 runs otherwise.
    void KeyOr(quint32 a, int key, Qt::KeyboardModifiers modifiers, const std::function<void()>& otherwise);
    void Choose(QMenu* menu, const char* what, quint32 a);
    MainForm& form() { return *program_->form; }

    StormOptions options_;
    // Draws four numbers per step in NextStep, and nothing else in this file draws from it, which
    // keeps runs reproducible.
    std::mt19937 rng_;
    std::unique_ptr<WindowProgram> program_;
    std::unique_ptr<StormUi> ui_;
    std::unique_ptr<StormDialogs> dialogs_;
    std::unique_ptr<StormImages> images_;
    std::unique_ptr<StormWatchdog> watchdog_;
    // Filled once by BuildSteps. RunStep keeps a reference into it across retries, so it must not
    // change during the run.
    std::vector<Step> steps_;
    // Sum of the step weights, 112 with the current list; NextStep draws below it.
    int totalWeight_ = 0;
    StormReport report_;
    // Beats the watchdog, drives dialog answering and scans images every 50 ms while the loop
    // runs.
    QTimer tick_;
    // Single-shot limit on how long the event loop may keep running after Close.
    QTimer closeDeadline_;
    // Started in Run and restarted by Start once the disc plays, so the time limit counts from the
    // first step; Log prints it too.
    QElapsedTimer clock_;
    // Times the close, and stays invalid (logged as -1) if Close never ran.
    QElapsedTimer closing_;
    int ticks_ = 0;
    // Guards Close against a second call.
    bool closeRequested_ = false;
};

void Storm::Log(const QString& line)
{
    // Each line carries the seed and the seconds since the clock started, and stdout is flushed at
    // once so the log stays complete if the process hangs or dies.
    std::printf("[storm %u %7.1fs] %s\n", options_.seed, clock_.isValid() ? clock_.elapsed() / 1000.0 : 0.0,
                qPrintable(line));
    std::fflush(stdout);
}

void Storm::Key(int key, Qt::KeyboardModifiers modifiers)
{
    // The full-screen view takes the keys while it shows; otherwise the
    // window does, brought to the front as a click on it would.
    StageWidget* view = program_->player->fullScreenView();
    QWidget* target = nullptr;
    if (view && view->isVisible()) {
        target = view;
    } else {
        // Activation is awaited for up to 1 s; if it fails, the key is still sent and the failure
        // is only logged.
        if (QApplication::activeWindow() != &form()) {
            form().activateWindow();
            if (!QTest::qWaitForWindowActive(&form(), 1000))
                Log(QStringLiteral("  (the window did not become active)"));
        }
        // Without a focused widget, the key goes to the stage.
        target = form().focusWidget() ? form().focusWidget() : form().stage;
    }
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void Storm::Click(QAbstractButton* button)
{
    if (!button->isEnabled()) {
        Log(QStringLiteral("  (%1 is off)").arg(button->objectName()));
        return;
    }
    button->click();
}

void Storm::Trigger(QAction* action)
{
    // A disabled action is logged and not triggered.
    if (!action->isEnabled()) {
        Log(QStringLiteral("  (the item is off)"));
        return;
    }
    action->trigger();
}

void Storm::KeyOr(quint32 a, int key, Qt::KeyboardModifiers modifiers, const std::function<void()>& otherwise)
{
    if (a % 2 == 0) {
        Log(QStringLiteral("  by key %1").arg(QKeySequence(int(modifiers) | key).toString()));
        Key(key, modifiers);
    } else {
        Log(QStringLiteral("  by the window's own control"));
        otherwise();
    }
}

// Picks one usable item of a Playback submenu, after first letting the Playback menu rebuild
// itself.
void Storm::Choose(QMenu* menu, const char* what, quint32 a)
{
    NavigationMenus& nav = *form().navigation;
    if (!nav.playbackMenu->isEnabled()) {
        Log(QStringLiteral("  (the Playback menu is off)"));
        return;
    }
    emit nav.playbackMenu->aboutToShow(); // the menu is built from the disc as it opens
    QList<QAction*> items;
    for (QAction* item : menu->actions())
        if (item->isEnabled() && item->isVisible() && !item->isSeparator())
            items << item;
    // A disabled or hidden submenu, or one with no enabled, visible, non-separator item, means
    // nothing is chosen.
    if (!menu->isEnabled() || !menu->menuAction()->isVisible() || items.isEmpty()) {
        Log(QStringLiteral("  (no %1 to choose)").arg(QString::fromLatin1(what)));
        return;
    }
    // a modulo the item count picks the item: with 5 items, a=12 chooses index 2.
    QAction* item = items[int(a % quint32(items.size()))];
    Log(QStringLiteral("  %1 \"%2\"").arg(QString::fromLatin1(what), item->text()));
    item->trigger();
}

// Binds each step to the form's controls. The weights set how often each step comes up; for
// example, next frame takes 8 of 112 draws and the rare commands take 1.
void Storm::BuildSteps()
{
    MainForm& f = form();
    NavigationMenus& nav = *f.navigation;
    FrameCommands& frames = *f.frameCommands;
    steps_ = {
        {"play", 6, [&](quint32, quint32) { Click(f.playButton); }},
        {"pause", 6, [&](quint32, quint32) { Click(f.pauseButton); }},
        {"stop", 2, [&](quint32, quint32) { Click(f.stopButton); }},
        {"skip back", 3, [&](quint32, quint32) { Click(f.rewindButton); }},
        {"skip ahead", 3, [&](quint32, quint32) { Click(f.ffButton); }},
        {"seek click", 6,
         [&](quint32 a, quint32) {
             QProgressBar* bar = f.movieProgress;
             // x is a modulo the bar's width, so a=1000 on a 400-pixel bar clicks at 200, halfway
             // down. The max with 1 avoids a zero modulus before the bar has a width.
             const QPoint at(int(a % quint32(std::max(1, bar->width()))), bar->height() / 2);
             Log(QStringLiteral("  at %1 of %2").arg(at.x()).arg(bar->width()));
             QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
         }},
        {"next frame", 8,
         [&](quint32 a, quint32) { KeyOr(a, Qt::Key_Period, Qt::NoModifier, [&] { Click(nav.nextFrameButton); }); }},
        {"previous frame", 8,
         [&](quint32 a, quint32) { KeyOr(a, Qt::Key_Comma, Qt::NoModifier, [&] { Click(nav.previousFrameButton); }); }},
        {"go to", 3,
         [&](quint32 a, quint32) { KeyOr(a, Qt::Key_G, Qt::ControlModifier, [&] { Trigger(nav.goToCommand); }); }},
        {"page up", 3, [&](quint32, quint32) { Key(Qt::Key_PageUp); }},
        {"page down", 3, [&](quint32, quint32) { Key(Qt::Key_PageDown); }},
        {"choose title", 2, [&](quint32 a, quint32) { Choose(nav.titleMenu, "title", a); }},
        {"choose chapter", 2, [&](quint32 a, quint32) { Choose(nav.chapterMenu, "chapter", a); }},
        {"choose audio", 2, [&](quint32 a, quint32) { Choose(nav.audioMenu, "audio", a); }},
        {"choose subtitles", 2, [&](quint32 a, quint32) { Choose(nav.subtitleMenu, "subtitles", a); }},
        {"choose angle", 1, [&](quint32 a, quint32) { Choose(nav.angleMenu, "angle", a); }},
        {"each frame", 5,
         [&](quint32 a, quint32) { KeyOr(a, Qt::Key_F5, Qt::ControlModifier, [&] { Click(frames.eachFrameButton); }); }},
        {"mark in", 4, [&](quint32 a, quint32) { KeyOr(a, Qt::Key_I, Qt::NoModifier, [&] { Trigger(frames.markIn); }); }},
        {"mark out", 4,
         [&](quint32 a, quint32) { KeyOr(a, Qt::Key_O, Qt::NoModifier, [&] { Trigger(frames.markOut); }); }},
        {"save range", 3,
         [&](quint32 a, quint32) { KeyOr(a, Qt::Key_F6, Qt::ControlModifier, [&] { Trigger(frames.saveRange); }); }},
        {"cancel the range", 3,
         [&](quint32 a, quint32) {
             // Acts only while a range dialog shows: an even a closes it by Esc, an odd a by its
             // Cancel button.
             RangeDialog* d = frames.rangeSave->Dialog();
             if (!d || !d->isVisible()) {
                 Log(QStringLiteral("  (no range is being saved)"));
             } else if (a % 2 == 0) {
                 Log(QStringLiteral("  by Esc"));
                 QTest::keyClick(d, Qt::Key_Escape);
             } else {
                 d->cancelButton->click();
             }
         }},
        {"copy frame", 3,
         [&](quint32 a, quint32) {
             KeyOr(a, Qt::Key_C, Qt::ControlModifier, [&] { Trigger(f.captureCommands->copyFrame); });
         }},
        {"snapshot", 5,
         [&](quint32 a, quint32) { KeyOr(a, Qt::Key_F1, Qt::ControlModifier, [&] { Click(f.snapshotButton); }); }},
        {"continuous", 3,
         [&](quint32 a, quint32) {
             KeyOr(a, Qt::Key_F2, Qt::ControlModifier, [&] { Click(f.continuousSnapshotsButton); });
         }},
        {"timed", 3,
         [&](quint32 a, quint32) { KeyOr(a, Qt::Key_F3, Qt::ControlModifier, [&] { Click(f.timedSnapshotsButton); }); }},
        {"full screen", 3,
         [&](quint32 a, quint32) {
             StageWidget* view = program_->player->fullScreenView();
             // While full screen shows, a multiple of 3 leaves by Esc. Any other a falls through
             // to KeyOr, so a=4 presses Ctrl+F4 and a=5 clicks the button.
             if (view && view->isVisible() && a % 3 == 0) {
                 Log(QStringLiteral("  leave by Esc"));
                 QTest::keyClick(view, Qt::Key_Escape);
                 return;
             }
             KeyOr(a, Qt::Key_F4, Qt::ControlModifier, [&] { Click(f.fullScreenButton); });
         }},
        {"open a disc", 3, [&](quint32, quint32) { Trigger(f.openImageCommand); }},
        {"open the drive", 3,
         [&](quint32, quint32) {
             emit f.fileMenu->aboutToShow(); // the drive list is read as the menu opens
             // value(0) is null when no drive is listed, and then nothing is done.
             if (QAction* drive = f.dvdsList.value(0)) {
                 Log(QStringLiteral("  \"%1\"").arg(drive->text()));
                 Trigger(drive);
             }
         }},
        {"options", 2, [&](quint32, quint32) { Trigger(f.optionsMenuCommand); }},
        // The window's other commands, less often.
        {"deinterlace", 1,
         [&](quint32 a, quint32) {
             // The max with 1 avoids a zero modulus; with no modes, value gives null and the step
             // does nothing.
             QAction* mode = nav.deinterlaceModes.value(int(a % quint32(std::max<qsizetype>(1, nav.deinterlaceModes.size()))));
             if (mode) {
                 Log(QStringLiteral("  %1").arg(mode->text()));
                 Trigger(mode);
             }
         }},
        {"disc menu", 1,
         [&](quint32 a, quint32) {
             // The Playback menu is prepared first, as in Choose, before an even a triggers the
             // title menu command and an odd a the root menu command.
             emit nav.playbackMenu->aboutToShow();
             Trigger(a % 2 == 0 ? nav.titleMenuCommand : nav.rootMenuCommand);
         }},
        {"menu keys", 1,
         [&](quint32 a, quint32) {
             static const int keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Return};
             // a modulo 5 picks one of the five keys, so a=7 gives Left.
             const int key = keys[a % 5];
             Log(QStringLiteral("  %1").arg(QKeySequence(key).toString()));
             Key(key);
         }},
        {"mute", 1, [&](quint32, quint32) { Click(f.muteStatus); }},
        {"volume", 1,
         [&](quint32 a, quint32) {
             // Keys go straight to the slider rather than through Key, so no window activation
             // happens.
             const int key = a % 2 == 0 ? Qt::Key_PageUp : Qt::Key_Down;
             Log(QStringLiteral("  %1 on the slider").arg(QKeySequence(key).toString()));
             QTest::keyClick(f.volumeSlider, Qt::Key(key));
         }},
        {"about", 1, [&](quint32, quint32) { Trigger(f.aboutMenu); }},
        {"help", 1, [&](quint32, quint32) { Trigger(f.howToUseMenu); }},
        {"open the image folder", 1, [&](quint32, quint32) { Trigger(f.captureCommands->openImageFolder); }},
    };
    totalWeight_ = 0;
    for (const Step& s : steps_)
        totalWeight_ += s.weight;
}

// Called every 50 ms; images are scanned on every 40th tick, about every 2 s.
void Storm::Tick()
{
    watchdog_->Beat(); // the event loop runs
    dialogs_->Tick();
    if (++ticks_ % 40 == 0)
        images_->Scan();
}

// Opens the first drive entry through the same handlers the File menu uses. It then waits up to 15
// s, scaled by StormSlowdown, until full screen is enabled and playback has passed 1 s.
void Storm::Start()
{
    Log(QStringLiteral("window active: %1").arg(QApplication::activeWindow() == &form() ? "yes" : "no"));
    Log(QStringLiteral("open the drive (nav.iso)"));
    watchdog_->Beat("the first disc was being opened");
    form().FileMenuOpening();
    form().DvdsListClick(0);
    if (!WaitFor([this] { return form().fullScreenButton->isEnabled() && program_->player->ElapsedSeconds() >= 1; },
                 15000 * StormSlowdown())) {
        // A disc that never plays becomes a finding and ends the run before any step.
        report_.findings << QStringLiteral("the navigation disc did not play from the drive");
        Close();
        return;
    }
    clock_.restart();
    NextStep();
}

// Ends at the step count or, when timeLimitMs is not negative, at the time limit; otherwise it
// draws the next step and schedules it.
void Storm::NextStep()
{
    if (report_.stepsRun >= options_.steps
        || (options_.timeLimitMs >= 0 && clock_.elapsed() >= options_.timeLimitMs)) {
        Close();
        return;
    }
    // Every step draws the same four numbers, so the seed alone fixes the
    // commands, their gaps and their choices.
    const quint32 pick = rng_() % quint32(totalWeight_);
    // The gap runs from 0 to maxGapMs inclusive.
    const int gap = int(rng_() % quint32(options_.maxGapMs + 1));
    const quint32 a = rng_();
    const quint32 b = rng_();
    // Walks the weights until pick falls inside one. For example, pick=13 passes play (6) and
    // pause (6) with 1 left, which lands in stop (2). Since pick is below totalWeight_, the walk
    // always ends inside the list.
    const Step* step = &steps_.front();
    for (int at = int(pick); at >= step->weight; ++step)
        at -= step->weight;
    // The step is counted when it is scheduled, so the report includes a step still waiting when
    // the loop ends.
    const int index = ++report_.stepsRun;
    // With the form as context, the call is dropped if the form is destroyed first.
    QTimer::singleShot(gap, program_->form.get(), [this, step, index, gap, a, b] { RunStep(*step, index, gap, a, b); });
}

void Storm::RunStep(const Step& step, int index, int gap, quint32 a, quint32 b)
{
    // A box that came up on its own (a failure said) is answered first: the
    // window cannot be reached past it.
    if (StormDialogs::Showing()) {
        // Retried every 50 ms with the same numbers, so waiting on a box does not change what the
        // step does. step refers into steps_, which stays fixed.
        QTimer::singleShot(50, program_->form.get(), [this, &step, index, gap, a, b] { RunStep(step, index, gap, a, b); });
        return;
    }
    Log(QStringLiteral("step %1 (+%2 ms): %3").arg(index).arg(gap).arg(QString::fromLatin1(step.name)));
    // The beat names the step, so a hang is reported against it.
    watchdog_->Beat(step.name);
    step.act(a, b);
    // The next step is drawn only after this one's act has returned.
    NextStep();
}

void Storm::Close()
{
    if (closeRequested_)
        return;
    closeRequested_ = true;
    Log(QStringLiteral("close the window"));
    watchdog_->Beat("the window was being closed");
    closing_.start();
    closeDeadline_.setSingleShot(true);
    // On expiry the loop ends with status 1, and the finding lists every visible top-level window
    // by class and title.
    QObject::connect(&closeDeadline_, &QTimer::timeout, [this] {
        QStringList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->windowTitle();
        report_.findings << QStringLiteral("the event loop did not end %1 s after the window was closed; shown: %2")
                                .arg(kCloseMs * StormSlowdown() / 1000)
                                .arg(shown.join(QStringLiteral(", ")));
        Log(report_.findings.last());
        QCoreApplication::exit(1);
    });
    // The deadline is scaled like the other waits.
    closeDeadline_.start(kCloseMs * StormSlowdown());
    TryClose();
}

// Does nothing once the window is hidden, waits while a dialog shows, and retries every 500 ms
// while the window refuses to close.
void Storm::TryClose()
{
    if (!form().isVisible())
        return;
    if (StormDialogs::Showing()) {
        QTimer::singleShot(50, program_->form.get(), [this] { TryClose(); });
        return;
    }
    form().close();
    if (form().isVisible()) {
        // Refused while a disc loads: the user closes again a moment later.
        Log(QStringLiteral("  the window stays open (a disc is loading); close again"));
        QTimer::singleShot(500, program_->form.get(), [this] { TryClose(); });
    }
}

StormReport Storm::Run()
{
    clock_.start();
    KeepPicturesOutOfTheHeap(); // as the program does first thing
    PrintStacksOnCrash();
    // The watchdog gets kHangMs, scaled by StormSlowdown, as its limit between beats.
    watchdog_ = std::make_unique<StormWatchdog>(kHangMs * StormSlowdown());
    Log(QStringLiteral("seed %1, %2 steps, gaps 0-%3 ms").arg(options_.seed).arg(options_.steps).arg(options_.maxGapMs));

    // The window program is set up with nav.iso, the disc that Start then opens from the drive
    // list.
    program_ = std::make_unique<WindowProgram>(QStringLiteral("nav.iso"));
    // Every language pack, and each one's help page beside the program, as installed.
    for (const char* language : {"English", "French", "German", "Spanish"}) {
        const QString name = QString::fromLatin1(language);
        QFile pack(QStringLiteral(FRAMELIFT_SOURCE_DIR "/Lang/") + name + QStringLiteral(".ini"));
        // A pack or help page missing from the source tree is skipped without a finding.
        if (pack.open(QIODevice::ReadOnly))
            program_->folder.write(QStringLiteral("Lang/") + name + QStringLiteral(".ini"), pack.readAll());
        QFile help(QStringLiteral(FRAMELIFT_SOURCE_DIR "/help/") + name + QStringLiteral(".html"));
        if (help.open(QIODevice::ReadOnly))
            program_->folder.write(name + QStringLiteral(".html"), help.readAll());
    }
    const StormLog log = [this](const QString& line) { Log(line); };
    ui_ = std::make_unique<StormUi>(log);
    // The dialog helper gets the same seed, plus the fixture discs and the program's device as
    // paths it can offer.
    dialogs_ = std::make_unique<StormDialogs>(options_.seed,
                                              QStringList{kFixtures + "/nav.iso", kFixtures + "/movie.iso",
                                                          kFixtures + "/nav", program_->device},
                                              log);
    // Images are watched in the program's shots folder under the IMG_ prefix.
    images_ = std::make_unique<StormImages>(program_->shots(), QStringLiteral("IMG_"));
    // Every saved image is recorded with the step count and the time at which it arrived.
    QObject::connect(&program_->player->imageWriter(), &ImageWriter::imageSaved, program_->form.get(),
                     [this](const QString& path, const FrameInfo& info) {
                         images_->Saved(path, info,
                                        QStringLiteral("in step %1 at %2 s")
                                            .arg(report_.stepsRun)
                                            .arg(clock_.elapsed() / 1000.0, 0, 'f', 1));
                     });
    BuildSteps();

    form().activateWindow();
    // A window that never becomes active is only logged, and the run goes on.
    if (!QTest::qWaitForWindowActive(&form(), 5000))
        Log(QStringLiteral("the window did not become active: its shortcuts may not reach it"));
    QObject::connect(&tick_, &QTimer::timeout, [this] { Tick(); });
    tick_.start(50);
    // Start is queued so that it runs inside the event loop entered just below.
    QTimer::singleShot(0, program_->form.get(), [this] { Start(); });
    const int status = QApplication::exec();
    // Stopped so that it cannot fire once the loop is over.
    closeDeadline_.stop();
    Log(QStringLiteral("the event loop ended (%1) %2 ms after the close")
            .arg(status)
            .arg(closing_.isValid() ? closing_.elapsed() : -1));

    // The beat names the teardown, so a hang while destroying the form is attributed to it.
    watchdog_->Beat("the window was being destroyed");
    // A last scan catches images saved since the previous tick.
    images_->Scan();
    // Its jobs stop and the writer saves what it took; what the window says
    // on the way out (the frames a job could not save) is answered too.
    program_->form.reset();
    tick_.stop();
    watchdog_.reset();        // the program's part is over; the checks take as long as they take
    // Findings gather in order, image checks first and then the faults the UI helper saw. The UI
    // helper and program are released only after their results are copied.
    report_.findings << images_->Check();
    report_.imagesSaved = images_->saved();
    report_.exactImages = images_->exact();
    report_.messages = ui_->messages;
    report_.findings << ui_->faults;
    ui_.reset();
    program_.reset();
    for (const QString& finding : report_.findings)
        Log(QStringLiteral("FINDING: ") + finding);
    Log(StormSummaryLine(options_.seed, report_));
    return report_;
}

} // namespace

// Each call runs one independent storm with its own generator.
StormReport RunCommandStorm(const StormOptions& options)
{
    Storm storm(options);
    return storm.Run();
}

QList<quint32> StormSeedsFromEnvironment()
{
    // Seeds default to 1 2 3. Whitespace or commas separate them, and words that are not unsigned
    // numbers are dropped, so "4, x 9" gives 4 and 9.
    const QString text = qEnvironmentVariableIsSet("FRAMELIFT_STORM_SEEDS")
                             ? qEnvironmentVariable("FRAMELIFT_STORM_SEEDS")
                             : QStringLiteral("1 2 3");
    QList<quint32> seeds;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint32 seed = word.toUInt(&ok);
        if (ok)
            seeds << seed;
    }
    return seeds;
}

int StormStepsFromEnvironment(int fallback)
{
    bool ok = false;
    const int steps = qEnvironmentVariableIntValue("FRAMELIFT_STORM_STEPS", &ok);
    // An unset, unparsable, zero or negative value gives the fallback.
    return ok && steps > 0 ? steps : fallback;
}

QString StormSummaryLine(quint32 seed, const StormReport& report)
{
    // One key=value line per seed, easy to pick out of the log.
    return QStringLiteral("storm-summary seed=%1 steps=%2 images=%3 exact=%4 messages=%5 findings=%6")
        .arg(seed)
        .arg(report.stepsRun)
        .arg(report.imagesSaved)
        .arg(report.exactImages)
        .arg(report.messages.size())
        .arg(report.findings.size());
}

} // namespace framelift::test
