#include "playback/framepool.h"

#include <cstdlib>

namespace framelift {

namespace {

// One buffer over malloc'd memory that the QImage frees when its last holder
// lets go; the rows are padded to 16 lines because decoders may write whole
// macroblock rows.
std::unique_ptr<FramePool::Buffer> NewBuffer(QSize size)
{
    auto buffer = std::make_unique<FramePool::Buffer>();
    buffer->bytesPerLine = size.width() * 4;
    const int lines = (size.height() + 15) / 16 * 16;
    auto* pixels = static_cast<uchar*>(std::calloc(size_t(buffer->bytesPerLine) * lines, 1));
    if (!pixels)
        return nullptr;
    buffer->pixels = pixels;
    buffer->image = std::make_shared<QImage>(pixels, size.width(), size.height(), buffer->bytesPerLine,
                                             QImage::Format_RGB32, [](void* p) { std::free(p); }, pixels);
    return buffer;
}

} // namespace

void FramePool::configure(QSize size)
{
    std::lock_guard lock(mutex_);
    size_ = size;
    // Buffers of the old size are never handed to the decoder again; the
    // ones still locked go when the decoder unlocks them.
    std::erase_if(buffers_, [&](const auto& b) { return !b->locked; });
}

QSize FramePool::size() const
{
    std::lock_guard lock(mutex_);
    return size_;
}

FramePool::Buffer* FramePool::acquire()
{
    std::lock_guard lock(mutex_);
    Buffer* chosen = nullptr;
    int spare = 0;
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        Buffer* b = it->get();
        // use_count 1: only the pool holds the image, so no one can be
        // reading it and no one can take a new reference to it.
        const bool unheld = !b->locked && b->image.use_count() == 1;
        const bool fits = b->image->size() == size_;
        if (unheld && fits && !chosen) {
            chosen = b;
        } else if (unheld && (!fits || ++spare > kSpareBuffers)) {
            // Buffers others let go of (the history of frames shown holds
            // many while it fills) are not kept beyond a few spare ones.
            it = buffers_.erase(it);
            continue;
        }
        ++it;
    }
    if (chosen) {
        chosen->locked = true;
        return chosen;
    }
    auto fresh = NewBuffer(size_);
    if (!fresh)
        return nullptr;
    fresh->locked = true;
    buffers_.push_back(std::move(fresh));
    return buffers_.back().get();
}

void FramePool::unlock(Buffer* buffer)
{
    std::lock_guard lock(mutex_);
    buffer->locked = false;
}

bool FramePool::display(Buffer* buffer, bool maybeRepeat)
{
    std::lock_guard lock(mutex_);
    buffer->locked = false;
    const bool repeat = maybeRepeat && current_ && *current_ == *buffer->image;
    current_ = buffer->image;
    if (!repeat)
        ++displayed_;
    currentShownAs_ = displayed_;
    return !repeat;
}

std::shared_ptr<const QImage> FramePool::current() const
{
    std::lock_guard lock(mutex_);
    return current_;
}

void FramePool::clearCurrent()
{
    std::lock_guard lock(mutex_);
    current_.reset();
}

void FramePool::release()
{
    std::lock_guard lock(mutex_);
    std::erase_if(buffers_, [](const auto& b) { return !b->locked; });
}

int FramePool::bufferCount() const
{
    std::lock_guard lock(mutex_);
    return int(buffers_.size());
}

std::shared_ptr<const QImage> FramePool::current(quint64& shownAs) const
{
    std::lock_guard lock(mutex_);
    shownAs = current_ ? currentShownAs_ : displayed_;
    return current_;
}

quint64 FramePool::displayed() const
{
    std::lock_guard lock(mutex_);
    return displayed_;
}

} // namespace framelift
