#pragma once
// Black bars: the part of a title's coded picture that holds the picture
// when the disc letterboxes or pillarboxes it, and stills of that part.
//
// The bars are found once per title, from frames spread over it, never per
// frame, so every still of a title has the same size: a line (row or
// column) is bar when it stays black on every sampled frame that is not
// black as a whole. A title that shows nothing but black (or that keeps too
// little once its dark lines go) is left whole, never cropped to nothing.
#include "disc/cropmode.h"
#include "disc/frameinfo.h"

#include <QRect>
#include <QString>

#include <optional>

namespace framelift {

class FrameReader;

// How many frames the search samples, evenly over the title.
inline constexpr int kBarSamples = 15;
// A line whose mean brightness (0-255) is at most this is black.
inline constexpr int kBarBlackLevel = 24;

// The picture's rectangle in the coded picture of the title the reader
// stands on, in coded pixels, with even edges (4:2:0 chroma covers two
// pixels each way); the whole coded picture when there are no bars. The
// reader is left anywhere: seek before reading on. A null rectangle when
// no frame could be read at all.
QRect FindPictureArea(FrameReader& reader);

// The bars of one RGB32 picture: the same rule on a single frame (tests and
// callers that already hold sampled frames add them one by one).
class BarSearch {
public:
    explicit BarSearch(QSize coded);
    void Add(const QImage& picture); // a picture at the coded size; others are passed over
    QRect Area() const;              // as FindPictureArea, from the pictures added
    int Counted() const { return counted_; } // pictures that were not black as a whole

private:
    QSize coded_;
    QList<bool> barRows_, barColumns_; // black on every picture counted so far
    int counted_ = 0;
};

// The frame showing only area of its picture (at the coded size): the image
// shares the frame's pixels, the display size is the square-pixel size of
// the area (as wide as the area at the title's aspect, as high as it is),
// and crop records the area. A null or whole area gives the frame as it
// is, with crop set to the whole picture when area is not null.
DecodedFrame CropFrame(const DecodedFrame& frame, QRect area);

} // namespace framelift
