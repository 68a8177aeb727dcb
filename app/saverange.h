#pragma once
// framelift --save-range: every frame of a stretch of a title saved as
// images, without a window and without a display (no X, no Wayland). It
// prints its progress on stderr and ends with:
//   0  every frame of the range was saved;
//   1  a failure while running: the source does not read as a DVD-Video
//      (not a disc, damaged, encrypted), a read failed, frames of the range
//      could not be read (named by number; the frames around them are
//      saved under their own numbers), an image could not be saved (disk
//      full, no permission, ...), or it was interrupted;
//   2  a command the disc cannot satisfy, like any other bad command line:
//      a title the disc does not have, a position outside the title, or
//      --from after --to at the disc's frame rate (with the usage).
#include "app/commandline.h"

namespace framelift {

// Runs the command in a QCoreApplication of its own and returns the exit status.
int RunSaveRange(int argc, char** argv, const SaveRangeCommand& command);

} // namespace framelift
