/*
 * Holds one deque under one mutex, oldest entry at the front: pictures the player showed, kept as
 * brightness grids, and numbered frames, kept as the decoder's picture or as an image. Both adders
 * append at the back, and TrimLocked then drops entries from the front until the bytes and the
 * count of numbered frames fit their caps. Find copies an entry's fields under the lock and
 * converts a stored decoder picture to RGB after releasing it, under a separate conversion lock.
 * Number and DropUnnumbered remove grids that are no longer needed.
 */
#include "playback/framehistory.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>

namespace framelift {

void FrameHistory::SetBudget(qint64 bytes)
{
    std::lock_guard lock(mutex_);
    budget_ = std::max<qint64>(0, bytes);
    TrimLocked();
}

qint64 FrameHistory::budget() const
{
    std::lock_guard lock(mutex_);
    return budget_;
}

void FrameHistory::SetFrameBudget(int frames)
{
    std::lock_guard lock(mutex_);
    frameBudget_ = std::max(0, frames);
    TrimLocked();
}

int FrameHistory::frameBudget() const
{
    std::lock_guard lock(mutex_);
    return frameBudget_;
}

void FrameHistory::TrimLocked()
{
    // Front entries go whatever their kind, so a grid older than the numbered frames behind it
    // also goes when only the frame count is over. A budget of 0 or less empties the deque.
    while (!entries_.empty() && (bytes_ > budget_ || frames_ > frameBudget_ || budget_ <= 0)) {
        const Entry& e = entries_.front();
        bytes_ -= e.bytes;
        frames_ -= e.info.exact ? 1 : 0;
        entries_.pop_front();
    }
}

void FrameHistory::AddShown(const std::shared_ptr<const QImage>& image, quint64 shownAs)
{
    if (!image)
        return;
    {
        std::lock_guard lock(mutex_);
        // No grid is made when the history would keep nothing.
        if (budget_ <= 0 || frameBudget_ <= 0)
            return;
    }
    // Made outside the lock: the player's thread does not wait for the reader's lookups.
    Entry e;
    e.thumb = MakeThumbnail(*image);
    if (!e.thumb.valid())
        return;
    // A grid costs one byte per cell. For example, 720x576 gives 45x36 = 1620 bytes.
    e.bytes = qint64(e.thumb.cells.size());
    e.shownAs = shownAs;
    e.came = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // Only the last seconds of pictures played are kept.
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Only unnumbered grids older than the window, measured against the new picture's time,
        // go. Numbered frames stay at any age, so frames_ is untouched here.
        if (!it->info.exact && e.came - it->came > kShownWindow) {
            bytes_ -= it->bytes;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    bytes_ += e.bytes;
    entries_.push_back(std::move(e));
    TrimLocked();
}

std::deque<FrameHistory::Entry>::const_iterator FrameHistory::FindLocked(int title, qint64 frame) const
{
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.info.exact && e.info.title == title && e.info.frame == frame;
    });
}

void FrameHistory::AddExact(const DecodedFrame& frame)
{
    // A frame without an image or a known, non-negative number is refused.
    if (!frame.image || !frame.info.exact || frame.info.frame < 0)
        return;
    std::lock_guard lock(mutex_);
    // A frame already held under that title and number is kept, and the new one is dropped before
    // anything is counted.
    if (budget_ <= 0 || frameBudget_ <= 0 || FindLocked(frame.info.title, frame.info.frame) != entries_.end())
        return;
    Entry e;
    e.displaySize = frame.displaySize;
    e.info = frame.info;
    e.imageSize = frame.image->size();
    const AVFrame* source = frame.source.get();
    const int sourceBytes =
        source ? av_image_get_buffer_size(AVPixelFormat(source->format), source->width, source->height, 1) : -1;
    // The decoder's picture is kept only when it is smaller than the RGB image. For example,
    // 720x576 4:2:0 is 622080 bytes against 1658880 for RGB32. A missing source or a size error
    // (-1) keeps the image.
    if (sourceBytes > 0 && sourceBytes < frame.image->sizeInBytes()) {
        e.source = frame.source;
        e.bytes = sourceBytes;
    } else {
        e.image = frame.image;
        e.bytes = frame.image->sizeInBytes();
    }
    bytes_ += e.bytes;
    ++frames_;
    entries_.push_back(std::move(e));
    TrimLocked();
}

std::optional<DecodedFrame> FrameHistory::Find(int title, qint64 frame) const
{
    // Copied under the lock and converted afterwards, so adders wait only for the copy and not for
    // the conversion.
    DecodedFrame found;
    std::shared_ptr<const AVFrame> source;
    QSize imageSize;
    {
        std::lock_guard lock(mutex_);
        const auto it = FindLocked(title, frame);
        if (it == entries_.end())
            return std::nullopt;
        found = DecodedFrame{it->image, it->displaySize, it->info};
        source = it->source;
        imageSize = it->imageSize;
    }
    if (source) {
        // Converted as the reader converts: the reader's image to the bit.
        std::lock_guard lock(convertMutex_);
        QImage image = converter_.Convert(source.get(), imageSize);
        // A conversion that fails reports the frame as not held.
        if (image.isNull())
            return std::nullopt;
        found.image = std::make_shared<const QImage>(std::move(image));
    }
    return found;
}

bool FrameHistory::Contains(int title, qint64 frame) const
{
    std::lock_guard lock(mutex_);
    return FindLocked(title, frame) != entries_.end();
}

std::vector<ShownPicture> FrameHistory::Unnumbered() const
{
    std::lock_guard lock(mutex_);
    std::vector<ShownPicture> pictures;
    // Entries are appended in arrival order, so the result is oldest first.
    for (const Entry& e : entries_)
        if (!e.info.exact)
            pictures.push_back({e.thumb, e.shownAs});
    return pictures;
}

// The frame info and size are ignored. Only the first unnumbered grid with that shownAs is
// removed, and frames_ is unchanged because the numbered frame comes through AddExact.
void FrameHistory::Number(quint64 shownAs, const FrameInfo&, QSize)
{
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return !e.info.exact && e.shownAs == shownAs; });
    if (it == entries_.end())
        return;
    bytes_ -= it->bytes;
    entries_.erase(it);
}

void FrameHistory::DropUnnumbered()
{
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Numbered frames stay, so frames_ needs no change.
        if (it->info.exact) {
            ++it;
            continue;
        }
        bytes_ -= it->bytes;
        it = entries_.erase(it);
    }
}

void FrameHistory::Clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    bytes_ = 0;
    frames_ = 0;
}

qint64 FrameHistory::bytes() const
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

int FrameHistory::size() const
{
    std::lock_guard lock(mutex_);
    // Counts both kinds of entry, while numbered() counts only frames.
    return int(entries_.size());
}

int FrameHistory::numbered() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

} // namespace framelift
