#include "playback/framepool.h"

namespace framelift {

void FramePool::configure(QSize size)
{
    std::vector<std::shared_ptr<QImage>> dropped;
    {
        std::lock_guard lock(mutex_);
        size_ = size;
        // Handles the decoder does not hold let go of their frames; the
        // ones still locked do when the decoder unlocks them.
        for (auto& b : buffers_)
            if (!b->locked)
                dropped.push_back(std::move(b->image));
        std::erase_if(buffers_, [&](const auto& b) { return !b->locked; });
    }
    dropped.clear();
    memory_.Trim(); // memory of the old size is not asked for again
}

QSize FramePool::size() const
{
    std::lock_guard lock(mutex_);
    return size_;
}

FramePool::Buffer* FramePool::acquire()
{
    std::lock_guard lock(mutex_);
    if (size_.isEmpty())
        return nullptr;
    Buffer* chosen = nullptr;
    for (const auto& b : buffers_) {
        if (!b->locked) {
            chosen = b.get();
            break;
        }
    }
    // The frame the handle pointed to is not its memory any more: when
    // nobody else holds it, it is the memory taken next.
    if (chosen)
        chosen->image.reset();
    // Rows are padded to 16 lines: decoders may write whole macroblock rows.
    const int bytesPerLine = size_.width() * 4;
    QImage image = memory_.Take(size_, QImage::Format_RGB32, bytesPerLine, (size_.height() + 15) / 16 * 16);
    if (image.isNull())
        return nullptr;
    if (!chosen) {
        buffers_.push_back(std::make_unique<Buffer>());
        chosen = buffers_.back().get();
    }
    // The only reference: bits() gives the memory itself, no copy.
    chosen->pixels = image.bits();
    chosen->bytesPerLine = bytesPerLine;
    chosen->image = std::make_shared<QImage>(std::move(image));
    chosen->locked = true;
    return chosen;
}

void FramePool::unlock(Buffer* buffer)
{
    // libVLC unlocks a picture when it is decoded, before it displays it:
    // the handle keeps its frame until it is handed out again.
    std::lock_guard lock(mutex_);
    buffer->locked = false;
}

bool FramePool::display(Buffer* buffer, bool maybeRepeat)
{
    std::shared_ptr<const QImage> previous;
    std::lock_guard lock(mutex_);
    buffer->locked = false;
    if (!buffer->image)
        return false;
    const bool repeat = maybeRepeat && current_ && *current_ == *buffer->image;
    previous = std::move(current_);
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
    std::shared_ptr<const QImage> previous;
    std::lock_guard lock(mutex_);
    previous = std::move(current_);
}

void FramePool::release()
{
    std::vector<std::shared_ptr<QImage>> dropped;
    {
        std::lock_guard lock(mutex_);
        for (auto& b : buffers_)
            if (!b->locked)
                dropped.push_back(std::move(b->image));
        std::erase_if(buffers_, [](const auto& b) { return !b->locked; });
    }
    dropped.clear();
    memory_.Trim();
}

int FramePool::bufferCount() const
{
    return memory_.blocks();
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
