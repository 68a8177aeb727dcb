#pragma once
// The program's global values: the six persisted settings of Config.cfg and
// the values that live only for the run. One instance is owned by the main
// window and handed by reference to the parts that read or change it.
#include "system/imageformat.h"
#include "system/programpaths.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace framelift {

struct Settings {
    // Run-time values, never saved.
    ProgramPaths Paths;             // where every file of the program's own is read and written
    QStringList DriveNames;         // drive names of the optical drives found (index 0 = drive 1)
    QString CurrentDrive;           // drive name of the disc last opened; "" until then
    QString CurrentDiscLabel;       // volume label of that disc
    QString OkCaption;              // localized OK caption (key "03")
    QString CancelCaption;          // localized Cancel caption (key "04")

    // Persisted, in file order: line 6 is LanguageFile.
    framelift::ImageFormat ImageFormat = framelift::ImageFormat::Png; // line 1: 0 = PNG, anything else = JPG
    QString SnapshotPath;           // line 2
    QString SnapshotPrefix;         // line 3
    std::uint8_t SkipTimedPrompt = 0; // line 4: 0 = ask for the interval each time
    std::int32_t TimedInterval = 0; // line 5: milliseconds
    QString LanguageFile;           // line 6: pack file name in Lang/, such as "English.ini"
};

} // namespace framelift
