#pragma once
// Stills per shot or per chapter without reading every frame of the title:
// the shots scan finds the shots (it cuts where a scan of every frame
// cuts), its key pictures show where each shot is steadiest, and only there
// are the frames read one by one, a group of pictures or so, for the still
// picker to choose the sharpest steady frame among them.
//
// The key pictures alone cannot tell every frame's motion and sharpness:
// the still is the sharpest steady frame of the group of pictures that
// opens at the sharpest key picture of the shot's steadiest part (the
// longest run of key pictures that change least, none of them black or in
// a fade), which may be another frame of that part than a scan of every
// frame picks. The still picker still rules out black and fading frames
// frame by frame. A shot whose key pictures (two or more) are all black has
// no still, as it is black throughout but for less than a VOBU; one whose
// key pictures are all fading, and a short one, are read whole.
#include "disc/discerror.h"
#include "disc/framereader.h"
#include "disc/stillpicker.h"

#include <atomic>
#include <functional>
#include <vector>

namespace framelift {

struct ShotStills {
    // One per shot or chapter, in order; when cancelled, the shots found
    // so far (with the frames chosen until then).
    std::vector<StillChoice> choices;
    bool cancelled = false;
    DiscError error = DiscError::None; // the reading failed
    QString detail;
    qint64 framesRead = 0; // frames measured in all: the scan's and the stills'
    bool ok() const { return !cancelled && error == DiscError::None; }
};

// Reads the reader's title (chosen); its options are set back afterwards.
// progress is called now and then with the share done, 0-1.
ShotStills FindShotStills(FrameReader& reader, StillsPer per, const std::atomic<bool>* cancel = nullptr,
                          const std::function<void(double done)>& progress = nullptr);

} // namespace framelift
