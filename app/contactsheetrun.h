#pragma once
// framelift --contact-sheet: one image of tiles over a title, saved without
// a window and without a display (the text is drawn offscreen). It ends as
// --save-range does:
//   0  the sheet was saved with every tile;
//   1  the disc cannot be read, tiles could not be read (the sheet is saved
//      with them left dark, and they are named), the sheet could not be
//      written, or it was interrupted;
//   2  a command the disc cannot satisfy (a title it does not have).
// With several SOURCEs or --all-titles the sheets go into the folders of a
// TitleBatch, each as the next "Contact sheet NNNNN" of its folder, with a
// line in the run's manifest; a title whose sheet is there is skipped, one
// that cannot be read is said and the others follow, and the status is the
// first title's failure.
#include "app/commandline.h"

namespace framelift {

// Runs the command in an application of its own and returns the exit status.
int RunContactSheet(int argc, char** argv, const ContactSheetCommand& command);

} // namespace framelift
