#pragma once
// Shots and the frame that stands for a stretch of a title, from the
// measures of a title scan.
//
// A shot ends where the picture's make-up changes at once: its luma
// histogram moves far from the frame before, or moves some way while the
// pixels change much more than around it. Fades and dissolves change a
// little each frame and cut nothing.
//
// A still stands for its stretch: the sharpest frame (variance of the
// Laplacian) of the stretch's steadiest part, never a black frame and never
// one of a fade. A stretch that holds nothing else has no still.
#include "disc/discstructure.h"
#include "disc/framemeasure.h"

#include <optional>
#include <vector>

namespace framelift {

struct FrameStretch {
    qint64 first = 0;
    qint64 last = 0; // inclusive
    bool operator==(const FrameStretch&) const = default;
};

// The shots of a scanned title, in order, covering every frame measured.
std::vector<FrameStretch> FindShots(const std::vector<FrameMeasure>& measures);

// Whether the shot finder could cut at this frame, whatever the frames
// around it: a reading of some frames alone reads on around those.
bool CouldCut(const FrameMeasure& m);

// Whether a frame is black: dark, or dim and flat.
bool LooksBlack(const FrameMeasure& m);
// Whether the picture's brightness or contrast moved from a to b as far as
// a fade moves them.
bool FadesBetween(const FrameMeasure& a, const FrameMeasure& b);

// The frame standing for first..last; nothing when every frame of it is
// black or fading (or none was measured).
std::optional<qint64> PickStill(const std::vector<FrameMeasure>& measures, FrameStretch stretch);

// Which stretches a run of stills is made of.
enum class StillsPer { Shot, Chapter };

struct StillChoice {
    FrameStretch stretch;
    std::optional<qint64> frame; // nothing: the stretch is black or fading throughout
};

// What each still stands for (a shot, or a chapter of the title) and the
// stretches it may come from, in the order they are tried: a shot's still
// comes from the shot, a chapter's from its longest shot part that has one.
struct StillSource {
    FrameStretch whole;
    std::vector<FrameStretch> parts;
};
std::vector<StillSource> StillSources(const std::vector<FrameStretch>& shots, StillsPer per, const TitleInfo& title);

// One choice per shot, or per chapter of the title (its chapters are exact
// once a reader chose it). A chapter's still stands for its longest shot
// that has one.
std::vector<StillChoice> ChooseStills(const std::vector<FrameMeasure>& measures, StillsPer per,
                                      const TitleInfo& title);

} // namespace framelift
