#pragma once
// framelift --save-stills: one still per shot or per chapter of a title,
// saved as images without a window and without a display. The title is
// scanned once, small, to find its shots; each still is then read exactly.
// It prints its progress on stderr and ends as --save-range does:
//   0  every shot or chapter that has a still was saved (the ones that are
//      black or fading throughout have none, and are told);
//   1  the disc cannot be read, a still could not be read (named by
//      frame), an image could not be saved, or it was interrupted;
//   2  a command the disc cannot satisfy (a title it does not have).
#include "app/commandline.h"

namespace framelift {

// Runs the command in a QCoreApplication of its own and returns the exit status.
int RunSaveStills(int argc, char** argv, const SaveStillsCommand& command);

} // namespace framelift
