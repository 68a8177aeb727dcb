#pragma once
// Tells which frame a picture of the player is by comparing it with frames
// the frame-exact reader decoded. libVLC hands over its pictures without
// time stamps, but it decodes the same stream: a picture and the reader's
// frame of the same number differ by little more than the colour conversion,
// while neighbouring frames differ wherever anything moves. Pictures are
// compared as small grids of mean brightness, which is cheap and does not
// care how either side deinterlaced.
#include <QImage>
#include <QtGlobal>

#include <vector>

namespace framelift {

struct Thumbnail {
    int cols = 0;
    int rows = 0;
    std::vector<quint8> cells; // mean brightness of each 16x16 block, row by row

    bool valid() const { return cols > 0 && rows > 0; }
};

// The brightness grid of an RGB32 picture at its coded size (or of its
// brightness alone, Format_Grayscale8 weighted as the grids weigh it: the
// same grid).
Thumbnail MakeThumbnail(const QImage& image);

// Mean absolute difference of two grids, in grey levels; a very large
// figure when their sizes differ or either is empty.
double ThumbnailDistance(const Thumbnail& a, const Thumbnail& b);

struct FrameThumbnail {
    qint64 frame = -1;
    Thumbnail thumb;
};

struct FrameMatch {
    qint64 frame = -1;     // the candidate nearest to the picture; -1 without candidates
    double distance = 0;   // how far that one is
    double runnerUp = 0;   // how far the nearest other candidate is (very large when none)
    bool certain = false;  // the picture is that frame and no other candidate
    // No block was left out as an overlay: every part of the picture is what
    // the frame shows. A picture of a frame outside the candidates can differ
    // from one of them only in blocks none of them has alike (the same
    // picture but for one digit): taken for an overlay, those are left out,
    // and such a match is certain without being that frame.
    bool whole = false;
};

// Two decodes of the same frame stay within this many grey levels.
inline constexpr double kSameFrameDistance = 3.0;
// The next-nearest candidate must be this much farther to rule it out.
inline constexpr double kOtherFrameMargin = 1.5;

// A block of the picture farther than this from the same block of every
// candidate shows something no frame has (a subtitle the player drew).
inline constexpr int kOverlayLevels = 32;
// Such blocks may cover at most one part in this many of the picture.
inline constexpr size_t kMaxCoveredShare = 8;

// The candidate a picture is, among frames of one title. Blocks no candidate
// explains (an overlay) are left out when there are three candidates or
// more. A match is certain only when it is near enough and every other
// candidate clearly farther: a still scene whose frames look alike is never
// decided by a hair.
FrameMatch MatchPicture(const Thumbnail& picture, const std::vector<FrameThumbnail>& candidates);

} // namespace framelift
