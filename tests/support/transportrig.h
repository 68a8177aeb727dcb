/*
 * Builds a Transport over a player, real widgets parented to one window, and settings in a
 * TempFolder, then answers its two callbacks from members a test sets: the timed-snapshot prompt
 * from promptAnswers, and the free-space query from freeBytes or freeQueryFails.
 */
#pragma once
// The transport with real (offscreen) widgets around a player, the recording
// Ui, settings in a temporary program folder and a free-space query the test
// sets: what the transport and capture tests drive.
#include "fakeplayer.h"
#include "recordingui.h"
#include "tempfolder.h"

#include "playback/transport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace framelift::test {

template <class PlayerType = FakePlayer>
struct TransportRig {
    TempFolder folder;
    RecordingUi recorder;
    PlayerType player;
    Settings settings;
    // Members are built in declaration order, so settings exists before lang reads it.
    LanguageReader lang{settings};
    QWidget window;
    QMenu* editMenu = new QMenu(&window);
    QList<QToolButton*> buttons;
    MediaControls c;
    QStringList promptAnswers;       // answers of the timed-snapshot prompt, first first; none left: cancelled
    int prompts = 0;
    // 1 GiB until a test lowers it.
    std::uint64_t freeBytes = 1 << 30;
    bool freeQueryFails = false;
    // Declared last, so it is destroyed first, before the widgets, player and settings handed to
    // it.
    std::unique_ptr<Transport> t;

    // Every button made here is parented to window and listed in buttons; muteStatus is made
    // directly and is not listed.
    QToolButton* button(const char* name)
    {
        auto* b = new QToolButton(&window);
        b->setObjectName(name);
        buttons << b;
        return b;
    }

    TransportRig()
    {
        settings.Paths = ProgramPaths::Portable(folder.path());
        settings.SnapshotPath = folder.file("shots");
        QDir().mkpath(settings.SnapshotPath);
        settings.SnapshotPrefix = "IMG_";
        settings.TimedInterval = 5000;
        c.editMenu = editMenu;
        editMenu->addAction("Snapshot");
        // Four menu actions in order; only Continuous and Timed are kept in the controls.
        c.continuousSnapshots = editMenu->addAction("Continuous");
        c.timedSnapshots = editMenu->addAction("Timed");
        editMenu->addAction("Full Screen");
        c.snapshotButton = button("snapshotButton");
        c.fullScreenButton = button("fullScreenButton");
        c.continuousSnapshotsButton = button("continuousSnapshotsButton");
        c.timedSnapshotsButton = button("timedSnapshotsButton");
        c.playButton = button("playButton");
        c.stopButton = button("stopButton");
        c.pauseButton = button("pauseButton");
        c.rewindButton = button("rewindButton");
        c.ffButton = button("ffButton");
        c.muteStatus = new QToolButton(&window);
        c.muteStatus->setText("U");
        c.volumeSlider = new QSlider(&window);
        c.volumeSlider->setRange(0, 100);
        c.movieProgress = new QProgressBar(&window);
        c.movieProgress->setRange(0, 100);
        c.timeElapsed = new QLabel(&window);
        c.logoHide = new QWidget(&window);
        c.snapshotsTimer = new QTimer(&window);
        c.snapshotsTimer->setInterval(1000);
        t = std::make_unique<Transport>(
            player, settings, lang, c,
            [this] {
                // Each prompt counts, and an empty queue answers nullopt, a cancelled prompt.
                ++prompts;
                return promptAnswers.isEmpty() ? std::nullopt : std::optional<QString>(promptAnswers.takeFirst());
            },
            [this](const QString&, std::uint64_t& available) {
                if (freeQueryFails)
                    return false;
                // Sets the free byte count only when the query succeeds.
                available = freeBytes;
                return true;
            });
        t->SetMediaControlsEnabled(false);
    }

    // Counts the player's recorded calls containing key-pressed, since QStringList::filter matches
    // substrings.
    int snapshotRequests() const { return player.calls.filter("key-pressed").size(); }
    void playing() { player.load(0.25f, true, 5, 20); t->MovieTick(); }
};


} // namespace framelift::test
