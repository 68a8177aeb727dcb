#pragma once
// Where a capture takes its picture from: the picture on screen with what is
// known of it (the player's, or the frame-exact reader's).
#include "disc/frameinfo.h"

namespace framelift {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The picture shown now and which frame it is; a null image when none is shown.
    virtual DecodedFrame CurrentFrame() = 0;
};

} // namespace framelift
