#pragma once
// A quick pass over a whole title for the shot finder and the still picker:
// the pictures decoded small (the decoder's low resolution, no RGB) and
// measured.
//  - Every frame, for the still picker (the steadiest part of a shot shows
//    only frame by frame).
//  - Shots: first the key pictures alone (about two a second), each against
//    the one before; then every frame of the groups of pictures where these
//    differ more than grain and steady motion make them (a cut, a fade, a
//    flash may lie there), and of the title's ends. The shot finder cuts
//    where it would on every frame, reading a fraction of them.
#include "disc/framemeasure.h"
#include "disc/framereader.h"

#include <atomic>
#include <functional>
#include <vector>

namespace framelift {

enum class ScanDepth { EveryFrame, Shots };

struct TitleScan {
    // In frame order, each frame at most once, each compared with the one
    // before it in the list when it was compared at all (FrameMeasure::step);
    // frames not read (between key pictures where nothing happens, or that
    // the disc could not give) are not there.
    std::vector<FrameMeasure> frames;
    // Shots: the key pictures alone, in order, each compared with the key
    // picture before it (step frames back), as the first pass read them.
    std::vector<FrameMeasure> keys;
    bool cancelled = false; // frames holds what was measured until then
    DiscError error = DiscError::None; // the reading failed (ErrorDetail of the reader says why)
    QString detail;
    bool ok() const { return !cancelled && error == DiscError::None; }
};

// Reads the reader's title (chosen) from its first frame to its last. The
// reader's options are set back afterwards, and it then stands at frame 0.
// progress is called now and then with the frames read so far.
TitleScan ScanTitle(FrameReader& reader, const std::atomic<bool>* cancel = nullptr,
                    const std::function<void(qint64 read, qint64 total)>& progress = nullptr,
                    ScanDepth depth = ScanDepth::EveryFrame);

// The options a quick look reads with: the pictures small, neither
// deinterlaced nor converted, no subtitle.
ReaderOptions QuickLookOptions(ReaderOptions options);

enum class StretchRead { Done, Cancelled, Failed };
// Every frame of first..last measured, each against the one before (the
// first against none), appended to frames in order; the reader reads with
// QuickLookOptions already. Frames the disc cannot give are not there.
// Failed: the reader's Error() says why.
StretchRead MeasureStretch(FrameReader& reader, qint64 first, qint64 last, const std::atomic<bool>* cancel,
                           std::vector<FrameMeasure>& frames);

} // namespace framelift
