#pragma once
// libVLC's video output into memory: it decodes into the buffers of a
// FramePool, and each new picture goes into the history of frames shown and
// asks the window's thread to paint it. The callbacks run on libVLC's video
// thread; they copy nothing and never touch a widget.
#include "playback/framehistory.h"
#include "playback/framepool.h"

#include <QObject>

#include <atomic>
#include <functional>

struct libvlc_media_player_t;

namespace framelift {

class VlcVideoOutput {
public:
    // Paused, or resumed without a new picture yet: libVLC shows the paused
    // picture again meanwhile, which is no new frame.
    enum Watch { Counting, Paused, Resumed };

    // Pictures show only while running (the start libVLC runs) is the start
    // wanted (the one the window waits for), and neither is 0.
    VlcVideoOutput(FramePool& frames, FrameHistory& history, const std::atomic<int>& running,
                   const std::atomic<int>& wanted);

    // Hands libVLC the callbacks. show runs on receiver's thread after new
    // pictures, one request in flight at a time: a busy window skips
    // frames instead of queueing them.
    void Attach(libvlc_media_player_t* mp, QObject* receiver, std::function<void()> show);
    void SetWatch(Watch watch) { watch_ = watch; }

private:
    static unsigned formatCallback(void** opaque, char* chroma, unsigned* width, unsigned* height,
                                   unsigned* pitches, unsigned* lines);
    static void cleanupCallback(void* opaque);
    static void* lockCallback(void* opaque, void** planes);
    static void unlockCallback(void* opaque, void* picture, void* const* planes);
    static void displayCallback(void* opaque, void* picture);

    FramePool& frames_;
    FrameHistory& history_;
    const std::atomic<int>& running_;
    const std::atomic<int>& wanted_;
    std::atomic<int> watch_{Counting};
    std::atomic<bool> posted_{false};
    QObject* receiver_ = nullptr;
    std::function<void()> show_;
};

} // namespace framelift
