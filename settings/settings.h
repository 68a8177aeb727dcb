#pragma once
// The program's six persisted settings of Config.cfg, and the paths of the
// program's own files they are read from and written to. One instance is
// owned by the main window and handed by reference to the parts that read or
// change it. What only lasts for the run lives elsewhere: the disc and the
// drives in PlaybackState, the OK and Cancel captions in the language pack.
#include "system/imageformat.h"
#include "system/programpaths.h"

#include <QString>
#include <cstdint>

namespace framelift {

struct Settings {
    ProgramPaths Paths;             // where every file of the program's own is read and written

    // Persisted, in file order: line 6 is LanguageFile.
    framelift::ImageFormat ImageFormat = framelift::ImageFormat::Png; // line 1: 0 = PNG, anything else = JPG
    QString SnapshotPath;           // line 2
    QString SnapshotPrefix;         // line 3
    std::uint8_t SkipTimedPrompt = 0; // line 4: 0 = ask for the interval each time
    std::int32_t TimedInterval = 0; // line 5: milliseconds
    QString LanguageFile;           // line 6: pack file name in Lang/, such as "English.ini"
};

} // namespace framelift
