#pragma once
// Where each frame of a title lies on the disc and in time. A cell's frames
// are numbered from its first VOBU's start time (the NAV pack's VOBU_S_PTM),
// so a jump of the time stamps between cells (a new VOB, another clip) does
// not disturb the numbering; when that pack is damaged, a later one of the
// cell gives the same start by its elapsed time in the cell. Opening reads two navigation packs per cell and
// makes the cells' frame counts exact (the IFO's playback times are rounded
// on some discs); seeking finds the VOBU at or before a frame by a binary
// search over the VOBU address map, reading navigation packs as it goes and
// keeping what it read.
#include "disc/discstructure.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace framelift {

struct VobuRef {
    int cell = 0;
    int index = -1;        // within the cell's VOBUs; -1: the cell's start (no map)
    uint32_t sector = 0;
    qint64 firstFrame = 0; // the title's number of the VOBU's first frame (as far as known)
};

class TitleMap {
public:
    // Makes title's cells, chapters and frame count exact where the
    // navigation packs allow. admap may be null.
    TitleMap(dvd_file_t* vobs, const vobu_admap_t* admap, TitleInfo& title);

    // A time stamp of a cell's video (90 kHz, 33 bits) on the title's own
    // clock, where frame n starts at n times the frame period; nothing when
    // the cell's start time is unknown.
    std::optional<int64_t> TitleTime(int cell, int64_t pts) const;
    // The frame shown at a time on the title's clock.
    qint64 FrameAt(int64_t titleTime) const;
    int64_t FramePeriod() const { return period_; }

    // The VOBU whose first frame is at or before frame; the title's first
    // VOBU for frames before it.
    VobuRef Locate(qint64 frame);
    // The VOBU played just before; nothing at the title's start.
    std::optional<VobuRef> Before(const VobuRef& vobu);

private:
    struct Cell {
        std::optional<int64_t> startPts;
        std::vector<uint32_t> vobus;     // start sectors from the address map
        std::vector<qint64> vobuFrames;  // first frame of each, -1 until read
    };
    qint64 VobuFrame(int cell, int index);
    // Where a cell's clock starts (its first VOBU's start time).
    std::optional<int64_t> CellStart(const CellSpan& span, const std::vector<uint32_t>& vobus) const;

    dvd_file_t* vobs_;
    const TitleInfo& title_;
    int64_t period_;
    std::vector<Cell> cells_;
};

} // namespace framelift
