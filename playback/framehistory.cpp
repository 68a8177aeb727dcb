#include "playback/framehistory.h"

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

void FrameHistory::TrimLocked()
{
    while (!entries_.empty() && bytes_ > budget_) {
        bytes_ -= entries_.front().bytes;
        entries_.pop_front();
    }
}

void FrameHistory::AddShown(std::shared_ptr<const QImage> image, quint64 shownAs)
{
    if (!image)
        return;
    std::lock_guard lock(mutex_);
    if (budget_ <= 0)
        return;
    Entry e;
    e.bytes = image->sizeInBytes();
    e.image = std::move(image);
    e.shownAs = shownAs;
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
    if (!frame.image || !frame.info.exact || frame.info.frame < 0)
        return;
    std::lock_guard lock(mutex_);
    if (budget_ <= 0 || FindLocked(frame.info.title, frame.info.frame) != entries_.end())
        return;
    Entry e;
    e.image = frame.image;
    e.displaySize = frame.displaySize;
    e.info = frame.info;
    e.bytes = frame.image->sizeInBytes();
    bytes_ += e.bytes;
    entries_.push_back(std::move(e));
    TrimLocked();
}

std::optional<DecodedFrame> FrameHistory::Find(int title, qint64 frame) const
{
    std::lock_guard lock(mutex_);
    const auto it = FindLocked(title, frame);
    if (it == entries_.end())
        return std::nullopt;
    return DecodedFrame{it->image, it->displaySize, it->info};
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
    for (const Entry& e : entries_)
        if (!e.info.exact)
            pictures.push_back({e.image, e.shownAs});
    return pictures;
}

void FrameHistory::Number(quint64 shownAs, const FrameInfo& info, QSize displaySize)
{
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return !e.info.exact && e.shownAs == shownAs; });
    if (it == entries_.end())
        return;
    if (!info.exact || info.frame < 0 || FindLocked(info.title, info.frame) != entries_.end()) {
        bytes_ -= it->bytes;
        entries_.erase(it);
        return;
    }
    it->info = info;
    it->displaySize = displaySize;
}

void FrameHistory::DropUnnumbered()
{
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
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
}

qint64 FrameHistory::bytes() const
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

int FrameHistory::size() const
{
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}

int FrameHistory::numbered() const
{
    std::lock_guard lock(mutex_);
    return int(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.info.exact; }));
}

} // namespace framelift
