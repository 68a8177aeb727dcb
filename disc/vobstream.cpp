#include "disc/vobstream.h"

#include "disc/dvdpacks.h"

#include <algorithm>
#include <cstring>

namespace framelift {

namespace {
// Sectors read in one call: 64 KB, a few video frames.
constexpr int kChunk = 32;
// Bytes handed out that are dropped from the front of what waits.
constexpr size_t kCompactBytes = 1 << 20;
// A VOBU longer than this (90 kHz ticks; a disc's groups of pictures last
// about half a second) may hold more than one I picture: it is read whole
// when first pictures alone are asked for, and the decoder picks its I
// pictures out.
constexpr uint32_t kLongVobu = 72000;
} // namespace

VobStream::VobStream(dvd_file_t* vobs, QList<CellSpan> cells)
    : vobs_(vobs), cells_(std::move(cells)), sectors_(size_t(kChunk) * kSectorSize)
{
}

void VobStream::Start(int cell, uint32_t sector)
{
    cell_ = qBound(0, cell, int(cells_.size()));
    next_ = cell_ < cells_.size() ? qBound(cells_[cell_].firstSector, sector, cells_[cell_].lastSector) : 0;
    pending_.clear();
    pendingAt_ = 0;
    produced_ = 0;
    cellStarts_.clear();
    error_ = DiscError::None;
    inFirstPicture_ = false;
}

bool VobStream::Refill()
{
    // Reading ahead keeps bytes waiting: what was handed out goes first.
    if (pendingAt_ >= kCompactBytes) {
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(pendingAt_));
        pendingAt_ = 0;
    }
    while (error_ == DiscError::None && cell_ < cells_.size()) {
        const CellSpan& cell = cells_[cell_];
        if (next_ > cell.lastSector) {
            if (++cell_ < cells_.size())
                next_ = cells_[cell_].firstSector;
            inFirstPicture_ = false;
            continue;
        }
        uint32_t upTo = cell.lastSector;
        if (firstPicturesOnly_) {
            if (inFirstPicture_ && next_ > firstPictureEnd_) {
                inFirstPicture_ = false;
                next_ = nextVobu_;
                continue;
            }
            if (inFirstPicture_) {
                upTo = firstPictureEnd_;
            } else {
                // Where a VOBU begins: its navigation pack says how far its
                // first picture reaches and where the next VOBU begins.
                if (DVDReadBlocks(vobs_, int(next_), 1, sectors_.data()) != 1) {
                    error_ = DiscError::ReadFailed;
                    return false;
                }
                if (const std::optional<VobuExtent> e = VobuExtentOf(sectors_.data())) {
                    if (watcher_)
                        watcher_(sectors_.data(), cell_);
                    const uint64_t last = cell.lastSector;
                    const std::optional<NavTimes> times = NavTimesOf(sectors_.data());
                    const bool whole = !times || times->endPtm - times->startPtm > kLongVobu;
                    inFirstPicture_ = true;
                    firstPictureEnd_ = uint32_t(
                        std::min<uint64_t>(uint64_t(next_) + (whole ? e->end : e->firstReferenceEnd), last));
                    nextVobu_ = uint32_t(std::min<uint64_t>(uint64_t(next_) + e->end + 1, last + 1));
                    ++next_;
                    continue;
                }
                // No navigation pack there (damage): this sector goes as in
                // a whole reading, and the next one may begin a VOBU.
                upTo = next_;
            }
        }
        const int count = int(std::min<uint32_t>(kChunk, upTo - next_ + 1));
        if (DVDReadBlocks(vobs_, int(next_), size_t(count), sectors_.data()) != count) {
            error_ = DiscError::ReadFailed;
            return false;
        }
        next_ += uint32_t(count);
        if (cellStarts_.empty() || cellStarts_.back().second != cell_)
            cellStarts_.emplace_back(produced_, cell_);
        const size_t before = pending_.size();
        for (int i = 0; i < count; ++i) {
            const uint8_t* sector = sectors_.data() + size_t(i) * kSectorSize;
            const PackInfo pack = InspectPack(sector);
            if (pack.kind != PackKind::Video) {
                if (watcher_ && pack.kind != PackKind::Invalid)
                    watcher_(sector, cell_);
                continue;
            }
            if (pack.scrambled) {
                error_ = DiscError::Encrypted;
                return false;
            }
            pending_.insert(pending_.end(), sector, sector + kSectorSize);
        }
        produced_ += int64_t(pending_.size() - before);
        if (pending_.size() > pendingAt_)
            return true;
    }
    return false;
}

int VobStream::Read(uint8_t* buffer, int size)
{
    if (pendingAt_ >= pending_.size()) {
        pending_.clear();
        pendingAt_ = 0;
        if (!Refill())
            return error_ == DiscError::None ? 0 : -1;
    }
    const size_t n = std::min(size_t(std::max(0, size)), pending_.size() - pendingAt_);
    std::memcpy(buffer, pending_.data() + pendingAt_, n);
    pendingAt_ += n;
    return int(n);
}

int VobStream::CellAt(int64_t offset) const
{
    // The last recorded start at or before the offset.
    auto it = std::upper_bound(cellStarts_.begin(), cellStarts_.end(), offset,
                               [](int64_t value, const std::pair<int64_t, int>& s) { return value < s.first; });
    if (it == cellStarts_.begin())
        return cellStarts_.empty() ? cell_ : cellStarts_.front().second;
    return std::prev(it)->second;
}

} // namespace framelift
