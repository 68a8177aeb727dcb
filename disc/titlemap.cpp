#include "disc/titlemap.h"

#include "disc/dvdpacks.h"

#include <algorithm>
#include <cstdlib>

namespace framelift {

namespace {

constexpr int64_t kPtsWrap = int64_t(1) << 33;

// b - a on the 33-bit clock, as the shorter way round.
int64_t PtsDelta(int64_t a, int64_t b)
{
    int64_t d = (b - a) % kPtsWrap;
    if (d < 0)
        d += kPtsWrap;
    return d >= kPtsWrap / 2 ? d - kPtsWrap : d;
}

std::optional<NavTimes> ReadNav(dvd_file_t* vobs, uint32_t sector)
{
    uint8_t data[kSectorSize];
    if (DVDReadBlocks(vobs, int(sector), 1, data) != 1)
        return std::nullopt;
    return NavTimesOf(data);
}

// Rounds to the nearest whole number of periods, halves away from zero.
qint64 Periods(int64_t ticks, int64_t period)
{
    return ticks >= 0 ? (ticks + period / 2) / period : -((-ticks + period / 2) / period);
}

} // namespace

TitleMap::TitleMap(dvd_file_t* vobs, const vobu_admap_t* admap, TitleInfo& title)
    : vobs_(vobs), title_(title),
      period_(title.rate.num > 0 ? int64_t(90000) * title.rate.den / title.rate.num : 3600)
{
    std::vector<uint32_t> all;
    if (admap && admap->vobu_start_sectors && admap->last_byte + 1 >= VOBU_ADMAP_SIZE) {
        const size_t count = (size_t(admap->last_byte) + 1 - VOBU_ADMAP_SIZE) / 4;
        all.assign(admap->vobu_start_sectors, admap->vobu_start_sectors + count);
        std::sort(all.begin(), all.end()); // a damaged map may be out of order
    }
    cells_.resize(size_t(title.cells.size()));
    for (int c = 0; c < title.cells.size(); ++c) {
        CellSpan& span = title.cells[c];
        Cell& cell = cells_[size_t(c)];
        const auto from = std::lower_bound(all.begin(), all.end(), span.firstSector);
        const auto to = std::upper_bound(from, all.end(), span.lastSector);
        cell.vobus.assign(from, to);
        cell.vobuFrames.assign(cell.vobus.size(), -1);

        cell.startPts = CellStart(span, cell.vobus);
        if (!cell.startPts)
            continue;
        // The cell's exact length: from its first VOBU's start to its last
        // VOBU's end. Kept only when it agrees with the IFO within a second.
        if (!cell.vobus.empty()) {
            if (const std::optional<NavTimes> last = ReadNav(vobs_, cell.vobus.back())) {
                const qint64 frames = Periods(PtsDelta(*cell.startPts, last->endPtm), period_);
                if (frames > 0 && std::llabs(frames - span.frames) <= title.rate.nominal())
                    span.frames = frames;
            }
        }
    }
    NumberCells(title);
}

std::optional<int64_t> TitleMap::CellStart(const CellSpan& span, const std::vector<uint32_t>& vobus) const
{
    if (const std::optional<NavTimes> first = ReadNav(vobs_, span.firstSector))
        return first->startPtm;
    // The first navigation pack is damaged: any later one of the cell says
    // where the cell's clock starts, by its start time less its elapsed
    // time in the cell. Without one, the cell's pictures cannot be placed
    // (the reader leaves them out rather than guess their numbers).
    for (const uint32_t sector : vobus) {
        if (sector == span.firstSector)
            continue;
        const std::optional<NavTimes> nav = ReadNav(vobs_, sector);
        if (nav && nav->cellElapsedFrames) {
            const int64_t start = (int64_t(nav->startPtm) - *nav->cellElapsedFrames * period_) % kPtsWrap;
            return start < 0 ? start + kPtsWrap : start;
        }
    }
    return std::nullopt;
}

std::optional<int64_t> TitleMap::TitleTime(int cell, int64_t pts) const
{
    if (cell < 0 || cell >= int(cells_.size()) || !cells_[size_t(cell)].startPts)
        return std::nullopt;
    return title_.cells[cell].firstFrame * period_ + PtsDelta(*cells_[size_t(cell)].startPts, pts);
}

qint64 TitleMap::FrameAt(int64_t titleTime) const
{
    return Periods(titleTime, period_);
}

qint64 TitleMap::VobuFrame(int c, int index)
{
    Cell& cell = cells_[size_t(c)];
    qint64& frame = cell.vobuFrames[size_t(index)];
    if (frame >= 0)
        return frame;
    const CellSpan& span = title_.cells[c];
    const std::optional<NavTimes> nav = ReadNav(vobs_, cell.vobus[size_t(index)]);
    if (nav && cell.startPts) {
        frame = span.firstFrame + Periods(PtsDelta(*cell.startPts, nav->startPtm), period_);
    } else if (nav && nav->cellElapsedFrames) {
        frame = span.firstFrame + *nav->cellElapsedFrames;
    } else {
        // No time to go by: a guess from the sector's place in the cell. The
        // reader corrects a guess that lands late by stepping back.
        const double share = double(cell.vobus[size_t(index)] - span.firstSector)
                             / double(span.lastSector - span.firstSector + 1);
        frame = span.firstFrame + qint64(share * double(span.frames));
    }
    return frame;
}

VobuRef TitleMap::Locate(qint64 frame)
{
    if (cells_.empty())
        return {};
    int c = title_.CellOf(frame);
    if (c < 0)
        c = frame < 0 ? 0 : int(cells_.size()) - 1;
    const Cell& cell = cells_[size_t(c)];
    const CellSpan& span = title_.cells[c];
    if (cell.vobus.empty())
        return {c, -1, span.firstSector, span.firstFrame};
    // The last VOBU whose first frame is at or before the frame.
    int lo = 0, hi = int(cell.vobus.size()) - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (VobuFrame(c, mid) <= frame)
            lo = mid;
        else
            hi = mid - 1;
    }
    return {c, lo, cell.vobus[size_t(lo)], VobuFrame(c, lo)};
}

std::optional<VobuRef> TitleMap::Before(const VobuRef& vobu)
{
    if (vobu.cell < 0 || vobu.cell >= int(cells_.size()))
        return std::nullopt;
    if (vobu.index > 0)
        return VobuRef{vobu.cell, vobu.index - 1, cells_[size_t(vobu.cell)].vobus[size_t(vobu.index - 1)],
                       VobuFrame(vobu.cell, vobu.index - 1)};
    if (vobu.cell == 0)
        return std::nullopt;
    const int c = vobu.cell - 1;
    const Cell& cell = cells_[size_t(c)];
    if (cell.vobus.empty())
        return VobuRef{c, -1, title_.cells[c].firstSector, title_.cells[c].firstFrame};
    const int last = int(cell.vobus.size()) - 1;
    return VobuRef{c, last, cell.vobus[size_t(last)], VobuFrame(c, last)};
}

} // namespace framelift
