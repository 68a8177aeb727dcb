#include "app/framecommands.h"

#include "app/eachframe.h"
#include "app/framejobqueue.h"
#include "app/rangesave.h"
#include "capture/framejob.h"
#include "playback/playbackstate.h"
#include "playback/transport.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>

namespace framelift {

namespace {

// The Each Frame button's place in the tools strip, after the full-screen button.
const QRect kEachFrameButton(192, 0, 49, 38);

// A strip of film: every frame of it, one after another. Drawn like the
// other buttons' glyphs, on a 48 x 48 canvas in the given ink.
QPixmap filmStrip(int size, const QColor& ink)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);
    QPainterPath strip;
    strip.addRoundedRect(QRectF(4, 10, 40, 28), 3, 3);
    for (int i = 0; i < 5; ++i) { // sprocket holes along both edges
        strip.addRect(QRectF(7 + i * 7.6, 12.5, 4, 3));
        strip.addRect(QRectF(7 + i * 7.6, 32.5, 4, 3));
    }
    for (int i = 0; i < 3; ++i) // three frames
        strip.addRect(QRectF(7.5 + i * 11.6, 18, 9.4, 12));
    p.fillPath(strip, ink);
    return pm;
}

QIcon eachFrameIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(filmStrip(size, QColor(240, 240, 240)), QIcon::Normal);
        icon.addPixmap(filmStrip(size, QColor(105, 105, 105)), QIcon::Disabled);
        icon.addPixmap(filmStrip(size, QColor(255, 190, 90)), QIcon::Active);
    }
    return icon;
}

} // namespace

FrameCommands::FrameCommands(Player& player, Settings& settings, const LanguageReader& lang, Transport& transport,
                             QMenu* editMenu, QWidget* toolsFrame, QProgressBar* movieProgress, QTimer* movieTimer,
                             QWidget* window)
    : QObject(window)
    , transport_(transport)
    , lang_(lang)
{
    jobs = new FrameJobQueue(lang, this);
    eachFrameCapture = new EachFrameCapture(player, settings, lang, transport.state(), *jobs, this);
    rangeSave = new RangeSave(player, settings, lang, transport.state(), *jobs, movieProgress, window, this);

    editMenu->addSeparator();
    eachFrame = editMenu->addAction(QStringLiteral("&Each Frame"));
    eachFrame->setShortcut(Qt::CTRL | Qt::Key_F5);
    eachFrame->setCheckable(true);
    markIn = editMenu->addAction(QStringLiteral("Mark &In"));
    markIn->setShortcut(Qt::Key_I);
    markOut = editMenu->addAction(QStringLiteral("Mark &Out"));
    markOut->setShortcut(Qt::Key_O);
    saveRange = editMenu->addAction(QStringLiteral("Save &Range"));
    saveRange->setShortcut(Qt::CTRL | Qt::Key_F6);
    saveShotStills = editMenu->addAction(QStringLiteral("Save Shot Stills"));
    saveChapterStills = editMenu->addAction(QStringLiteral("Save Chapter Stills"));
    // The shortcuts work while the window shows, not only while the menu is open.
    window->addActions({eachFrame, markIn, markOut, saveRange});

    eachFrameButton = new QToolButton(toolsFrame);
    eachFrameButton->setObjectName(QStringLiteral("eachFrameButton"));
    eachFrameButton->setGeometry(kEachFrameButton);
    eachFrameButton->setIcon(eachFrameIcon());
    eachFrameButton->setIconSize(QSize(int(kEachFrameButton.height() * 0.6), int(kEachFrameButton.height() * 0.6)));
    eachFrameButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    eachFrameButton->setAutoRaise(true);
    eachFrameButton->setCheckable(true);
    eachFrameButton->setFocusPolicy(Qt::NoFocus);
    eachFrameButton->setMouseTracking(true);
    // The button is on exactly while the Edit menu is, like the capture buttons.
    const PlaybackState& state = transport.state();
    eachFrameButton->setEnabled(state.EditOn());
    connect(&state, &PlaybackState::mediaOnChanged, eachFrameButton, &QToolButton::setEnabled);

    // The Edit menu's items act only while the menu is on; a disabled menu
    // covers its items and their shortcuts.
    auto whenEditOn = [this](auto action) {
        return [this, action] {
            if (transport_.state().EditOn())
                action();
            else
                ShowOn(transport_.state().EachFrameOn()); // a covered toggle does not change
        };
    };
    // A checkable item or button checks itself when clicked; the state
    // shown is always the capture's own.
    auto toggle = [this] {
        eachFrameCapture->Toggle();
        ShowOn(transport_.state().EachFrameOn());
    };
    connect(eachFrame, &QAction::triggered, this, whenEditOn(toggle));
    connect(markIn, &QAction::triggered, this, whenEditOn([this] { rangeSave->MarkIn(); }));
    connect(markOut, &QAction::triggered, this, whenEditOn([this] { rangeSave->MarkOut(); }));
    connect(saveRange, &QAction::triggered, this, whenEditOn([this] { rangeSave->SaveRange(); }));
    connect(saveShotStills, &QAction::triggered, this, whenEditOn([this] { rangeSave->SaveStills(StillsPer::Shot); }));
    connect(saveChapterStills, &QAction::triggered, this,
            whenEditOn([this] { rangeSave->SaveStills(StillsPer::Chapter); }));
    connect(eachFrameButton, &QToolButton::clicked, this, toggle);

    // Each Frame and the jobs are told to the playback state; the button
    // and the menu item show what it holds.
    connect(eachFrameCapture, &EachFrameCapture::switched, this, [this](bool on) { transport_.SetEachFrameOn(on); });
    connect(&state, &PlaybackState::eachFrameChanged, this, &FrameCommands::ShowOn);
    connect(jobs, &FrameJobQueue::changed, this, &FrameCommands::ShowCounts);
    connect(jobs, &FrameJobQueue::ended, this, [this](FrameJob*, const FrameJobResult& result) {
        savedBefore_ += result.saved;
        ShowCounts();
    });
    connect(movieTimer, &QTimer::timeout, eachFrameCapture, &EachFrameCapture::Tick);
    // A failed save stops every capture; the transport tells the user once.
    connect(&transport.feedback(), &CaptureFeedback::saveFailed, this, [this] {
        eachFrameCapture->Stopped();
        jobs->StopAll();
    });
    // The jobs read from the disc: Stop, pause and the end of the title leave
    // them saving. Another disc ends them early.
    connect(&transport, &Transport::opening, this, [this](bool sameDisc) {
        eachFrameCapture->SwitchOff();
        if (sameDisc)
            return;
        rangeSave->ClearMarks();
        jobs->EndEarly();
    });
    ShowOn(false);
}

// The jobs end first, while the player's writer still takes their frames.
FrameCommands::~FrameCommands()
{
    jobs->Close();
    delete rangeSave;
    delete eachFrameCapture;
    delete jobs;
}

void FrameCommands::ApplyCaptions()
{
    eachFrame->setText(lang_.Text(QStringLiteral("150")));
    markIn->setText(lang_.Text(QStringLiteral("151")));
    markOut->setText(lang_.Text(QStringLiteral("152")));
    saveRange->setText(lang_.Text(QStringLiteral("153")));
    saveShotStills->setText(lang_.Text(QStringLiteral("260")));
    saveChapterStills->setText(lang_.Text(QStringLiteral("261")));
}

// The button and the menu item show the state; it lives in EachFrameCapture.
void FrameCommands::ShowOn(bool on)
{
    const QSignalBlocker blockAction(eachFrame);
    const QSignalBlocker blockButton(eachFrameButton);
    eachFrame->setChecked(on);
    eachFrameButton->setChecked(on);
}

void FrameCommands::ShowCounts()
{
    CaptureFeedback& feedback = transport_.feedback();
    const std::vector<FrameJob*> all = jobs->Jobs();
    transport_.SetFrameJobRunning(!all.empty());
    if (all.empty()) {
        feedback.EndCounts();
        savedBefore_ = 0;
        return;
    }
    quint64 saved = savedBefore_, waiting = 0;
    for (const FrameJob* job : all) {
        const FrameJobProgress p = job->Progress();
        saved += p.saved;
        waiting += p.waiting;
    }
    feedback.ShowCounts(saved, waiting);
}

} // namespace framelift
