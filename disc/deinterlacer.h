#pragma once
// Runs the libavfilter graph of a deinterlace mode over decoded pictures.
// A picture goes in with its frame number as pts and comes out with it:
// filters that look at the next picture hand it out one picture later, and
// those that send two per picture (yadif's field mode) are cut back to the
// first, so there is one output per number.
#include "disc/avpointers.h"
#include "disc/deinterlace.h"
#include "disc/frameinfo.h"

#include <deque>

namespace framelift {

class Deinterlacer {
public:
    void SetMode(DeinterlaceMode mode, FrameRate rate);
    DeinterlaceMode mode() const { return mode_; }
    bool active() const { return mode_ != DeinterlaceMode::Off; }

    // Forgets the pictures it holds; the next picture builds the graph anew.
    void Reset();
    // Feeds a picture whose pts is its frame number; outputs are appended
    // to out, pts their frame number. False when the graph fails.
    bool Push(const AVFrame* picture, std::deque<AvFramePtr>& out);
    // Hands out what the graph still holds at the end of the stream.
    bool Drain(std::deque<AvFramePtr>& out);

private:
    bool Build(const AVFrame* first);
    bool Pull(std::deque<AvFramePtr>& out);

    DeinterlaceMode mode_ = DeinterlaceMode::Off;
    FrameRate rate_ = kPalRate;
    AvGraphPtr graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    qint64 lastOut_ = -1;
};

} // namespace framelift
