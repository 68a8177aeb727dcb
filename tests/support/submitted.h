#pragma once

#include "capture/imagewriter.h"

namespace framelift {

// ImageWriter::submit() as a test means it: a request dropped only because a
// worker, kept off the processor by the other tests, held the queue for more
// than a moment is asked again; any other refusal is the answer.
inline bool Submitted(ImageWriter& writer, const ImageJob& job)
{
    for (int tries = 0; tries < 10000; ++tries) {
        const quint64 busy = writer.droppedBusy();
        if (writer.submit(job))
            return true;
        if (writer.droppedBusy() == busy)
            return false;
    }
    return false;
}

} // namespace framelift
