#include "playback/vlcvideooutput.h"

#include <QMetaObject>

#include <vlc/vlc.h>

#include <cstring>

namespace framelift {

namespace {

// A decoder may hold a few pictures for reordering; the pool grows beyond
// this when the stage or the snapshot writer still hold frames.
constexpr unsigned kDecoderBuffers = 3;

} // namespace

VlcVideoOutput::VlcVideoOutput(FramePool& frames, FrameHistory& history, const std::atomic<int>& running,
                               const std::atomic<int>& wanted)
    : frames_(frames)
    , history_(history)
    , running_(running)
    , wanted_(wanted)
{
}

void VlcVideoOutput::Attach(libvlc_media_player_t* mp, QObject* receiver, std::function<void()> show)
{
    receiver_ = receiver;
    show_ = std::move(show);
    libvlc_video_set_callbacks(mp, &VlcVideoOutput::lockCallback, &VlcVideoOutput::unlockCallback,
                               &VlcVideoOutput::displayCallback, this);
    libvlc_video_set_format_callbacks(mp, &VlcVideoOutput::formatCallback, &VlcVideoOutput::cleanupCallback);
}

unsigned VlcVideoOutput::formatCallback(void** opaque, char* chroma, unsigned* width, unsigned* height,
                                        unsigned* pitches, unsigned* lines)
{
    auto* self = static_cast<VlcVideoOutput*>(*opaque);
    // RV32 is 0x00RRGGBB in native order: QImage::Format_RGB32 as it stands.
    std::memcpy(chroma, "RV32", 4);
    self->frames_.configure(QSize(int(*width), int(*height)));
    pitches[0] = *width * 4;
    lines[0] = (*height + 15) / 16 * 16;
    return kDecoderBuffers;
}

void VlcVideoOutput::cleanupCallback(void* opaque)
{
    static_cast<VlcVideoOutput*>(opaque)->frames_.release();
}

void* VlcVideoOutput::lockCallback(void* opaque, void** planes)
{
    FramePool::Buffer* buffer = static_cast<VlcVideoOutput*>(opaque)->frames_.acquire();
    planes[0] = buffer ? buffer->pixels : nullptr;
    return buffer;
}

void VlcVideoOutput::unlockCallback(void* opaque, void* picture, void* const*)
{
    if (picture)
        static_cast<VlcVideoOutput*>(opaque)->frames_.unlock(static_cast<FramePool::Buffer*>(picture));
}

void VlcVideoOutput::displayCallback(void* opaque, void* picture)
{
    auto* self = static_cast<VlcVideoOutput*>(opaque);
    if (!picture)
        return;
    const int watch = self->watch_.load();
    auto* buffer = static_cast<FramePool::Buffer*>(picture);
    // Pictures of a start the window stopped (libVLC not stopped yet) never show.
    const int running = self->running_.load();
    if (running == 0 || running != self->wanted_.load()) {
        self->frames_.unlock(buffer);
        return;
    }
    const bool fresh = self->frames_.display(buffer, watch != Counting);
    // Every new picture goes into the history of frames shown (shared, not copied).
    if (fresh)
        self->history_.AddShown(buffer->image, self->frames_.displayed());
    int resumed = Resumed;
    if (fresh && watch == Resumed)
        self->watch_.compare_exchange_strong(resumed, Counting);
    // The receiver owns this output: a request still queued dies with it.
    if (!self->posted_.exchange(true))
        QMetaObject::invokeMethod(self->receiver_, [self] {
            self->posted_ = false;
            self->show_();
        }, Qt::QueuedConnection);
}

} // namespace framelift
