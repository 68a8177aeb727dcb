#pragma once
// A quick pass over a whole title: every frame decoded small (the decoder's
// low resolution, no RGB) and measured, for the shot finder and the still
// picker. It reads at many times real time on one core.
#include "disc/framemeasure.h"
#include "disc/framereader.h"

#include <atomic>
#include <functional>
#include <vector>

namespace framelift {

struct TitleScan {
    std::vector<FrameMeasure> frames; // in order; frames the disc could not give are not there
    bool cancelled = false;
    DiscError error = DiscError::None; // the reading failed (ErrorDetail of the reader says why)
    QString detail;
    bool ok() const { return !cancelled && error == DiscError::None; }
};

// Reads the reader's title (chosen) from its first frame to its last. The
// reader's options are set back afterwards, and it then stands at frame 0.
// progress is called now and then with the frames read so far.
TitleScan ScanTitle(FrameReader& reader, const std::atomic<bool>* cancel = nullptr,
                    const std::function<void(qint64 read, qint64 total)>& progress = nullptr);

} // namespace framelift
