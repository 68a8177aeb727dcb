#pragma once
// The buffers libVLC decodes into. Each frame lives in a QImage held by a
// std::shared_ptr, so the frame last displayed can be painted by the stage and
// encoded by the snapshot writer without a copy while decoding goes on into
// other memory. The memory comes from a PicturePool: it goes back there when
// the last holder of the frame lets go, and only then can the decoder get it
// again (a Buffer is the decoder's handle on one frame, not the memory).
// All members are thread-safe; the decoder calls configure/acquire/display on
// libVLC's video thread, the window reads current().
#include "disc/picturepool.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <mutex>
#include <vector>

namespace framelift {

class FramePool {
public:
    // Unheld frames' memory kept for the decoder beyond what it holds.
    static constexpr int kSpareBuffers = 4;

    struct Buffer {
        std::shared_ptr<QImage> image; // Format_RGB32 over pixels; the frame last decoded through this handle
        uchar* pixels = nullptr;       // taken once: QImage::bits() would detach a shared image
        int bytesPerLine = 0;
        bool locked = false;           // the decoder is writing into it
    };

    // New frames will have this size; frames handed out before stay valid.
    void configure(QSize size);
    QSize size() const;

    // A handle the decoder does not hold, over memory nobody holds, marked
    // as locked until display() or unlock().
    Buffer* acquire();
    void unlock(Buffer* buffer);
    // The buffer holds the frame now on screen. While paused libVLC shows the
    // paused picture again and again, each time in a new buffer: with
    // maybeRepeat a picture equal to the one on screen is not counted, so
    // displayed() stays a count of the frames shown. True for a new picture.
    bool display(Buffer* buffer, bool maybeRepeat = false);

    std::shared_ptr<const QImage> current() const;
    // The frame on screen and which picture it was: displayed() when it came.
    std::shared_ptr<const QImage> current(quint64& shownAs) const;
    // Forgets the frame on screen (after a stop); holders keep their copy.
    void clearCurrent();
    // Drops the buffers nobody holds (the decoder has gone).
    void release();

    // Frames' memory in existence: held by anyone, or spare.
    int bufferCount() const;
    quint64 displayed() const;

private:
    PicturePool memory_{kSpareBuffers};
    mutable std::mutex mutex_;
    QSize size_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::shared_ptr<const QImage> current_;
    quint64 displayed_ = 0;
    quint64 currentShownAs_ = 0;
};

} // namespace framelift
