#pragma once
// Each Frame: a toggle like continuous capture that saves every frame of the
// title once, from the frame shown when it is switched on to the frame shown
// when it is switched off. The frames come from the disc (a FrameJob), not
// from the screen, so saving may run behind playback: it goes on after the
// switch-off until the last frame is written. While it is on, the job may
// read up to the frame on screen. Stop ends the stretch at the frame last
// shown, the end of the title at the title's last frame; either way every
// frame of it is saved. A failed save or an unreadable disc switches it off.
// Its jobs go through the window's queue of frame jobs, after the ones
// asked for before them.
#include "capture/framejob.h"
#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace framelift {

class FrameJobQueue;
class PlaybackState;
class Player;

class EachFrameCapture : public QObject {
    Q_OBJECT
public:
    EachFrameCapture(Player& player, Settings& settings, const LanguageReader& lang, const PlaybackState& state,
                     FrameJobQueue& queue, QObject* parent = nullptr);

    bool On() const { return current_ != nullptr; }
    void Toggle();
    // Switches off, the stretch ending at the frame last seen.
    void SwitchOff();
    // Called on every tick of the movie timer: follows the picture.
    void Tick();
    // A failed save: off at once (the queue stops the jobs).
    void Stopped();

    // The jobs still saving or waiting their turn, oldest first; switched-off
    // ones stay until their last frame is written.
    std::vector<FrameJob*> Jobs() const;

    // A title that changes within this many frames of its end counts as
    // played to its end (the frame on screen is an estimate while playing).
    static constexpr qint64 EndSlack = 5;

signals:
    void switched(bool on);

private:
    void End(qint64 last);
    void JobEnded(FrameJob* job);

    Player& player_;
    Settings& settings_;
    const LanguageReader& lang_;
    const PlaybackState& state_;
    FrameJobQueue& queue_;
    QPointer<FrameJob> current_;    // the job of the stretch being followed
    qint64 lastSeen_ = -1;          // the frame last seen on screen while on
    int untitledTicks_ = 0;         // ticks in a row that showed no title
    std::vector<QPointer<FrameJob>> jobs_; // owned by the queue
};

} // namespace framelift
