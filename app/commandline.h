#pragma once
// The command line, parsed into a typed command before anything starts:
//
//   framelift [PATH]
//   framelift --save-range SOURCE... --title N|--all-titles --from POS --to POS
//             --out DIR [--format png|jpg] [--prefix P] [--subtitles off|N]
//             [--crop off|auto]
//   framelift --save-stills SOURCE... --title N|--all-titles --per shot|chapter --out DIR
//             [--format png|jpg] [--prefix P] [--subtitles off|N]
//             [--crop off|auto]
//   framelift --contact-sheet SOURCE --title N --out FILE.png|.jpg
//             [--columns C] [--rows R] [--per even|shot|chapter] [--crop off|auto]
//   framelift --contact-sheet SOURCE... --title N|--all-titles --out DIR
//             [--format png|jpg] [--columns C] [--rows R] [--per even|shot|chapter]
//             [--crop off|auto]
//   framelift --version | --help
//
// The parser is pure: whether a path exists is asked through a function.
#include "capture/contactsheet.h"
#include "disc/blackbars.h"
#include "disc/stillpicker.h"
#include "system/imageformat.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace framelift {

// The exit status of a command line that cannot be run.
inline constexpr int kUsageExitStatus = 2;

enum class CommandKind {
    Run,       // start the window, opening path when one is given
    Version,   // print VersionLine()
    Help,      // print UsageText()
    SaveRange, // save the frames of a range as images, without a window
    SaveStills, // save one still per shot or chapter, without a window
    ContactSheet, // save one image of tiles spread over a title, without a window
    Error,     // print error and the hint to --help on stderr, exit kUsageExitStatus
};

// --save-range: checked as far as it can be without the disc. The positions
// stay text: they become frame numbers once the disc's frame rate is known.
struct SaveRangeCommand {
    // Each an ISO file, a VIDEO_TS folder (or a file in it) or a drive
    // device; with more than one, each disc's images go to a folder of its
    // own inside outFolder.
    QStringList sources;
    int title = 0;       // 1 to 99; 0 with allTitles
    bool allTitles = false; // every title, each into a folder of its own
    QString from, to;    // positions as ParsePosition reads them
    QString outFolder;
    ImageFormat format = ImageFormat::Png;
    QString prefix;      // empty: the prefix of the settings
    int subtitles = 0;   // the subtitle stream burnt in, 1-based as the Playback menu lists it; 0: off
    CropMode crop = CropMode::Off;
};

// --save-stills: one image per shot or chapter of a title.
struct SaveStillsCommand {
    QStringList sources; // as SaveRangeCommand's
    int title = 0;       // 0 with allTitles
    bool allTitles = false;
    StillsPer per = StillsPer::Shot;
    QString outFolder;
    ImageFormat format = ImageFormat::Png;
    QString prefix;      // empty: the prefix of the settings
    int subtitles = 0;   // the subtitle stream burnt in, 1-based as the Playback menu lists it; 0: off
    CropMode crop = CropMode::Off;
};

// --contact-sheet: one image of tiles over a title. With one SOURCE and
// --title N, --out is the sheet's file and its extension names the format;
// with several SOURCEs or --all-titles, --out is a folder: each title's
// sheet goes into the folder its images would (TitleBatch), in --format.
struct ContactSheetCommand {
    static constexpr int kDefaultColumns = SheetPlan::kDefaultColumns;
    static constexpr int kDefaultRows = SheetPlan::kDefaultRows;
    static constexpr int kMaxColumns = 20;
    static constexpr int kMaxRows = 100;

    QStringList sources; // as SaveRangeCommand's
    int title = 0;       // 0 with allTitles
    bool allTitles = false;
    QString outFile;     // one sheet: ends in .png, .jpg or .jpeg, which names the format
    QString outFolder;   // sheets into folders: the folder, the format from --format
    ImageFormat format = ImageFormat::Png;
    int columns = kDefaultColumns;
    int rows = kDefaultRows;
    bool rowsGiven = false; // shots and chapters take as many rows as they need unless --rows is given
    SheetTiles per = SheetTiles::Even;
    CropMode crop = CropMode::Off;
    // True when the sheets go into a folder (several SOURCEs or --all-titles).
    bool IntoFolder() const { return allTitles || sources.size() > 1; }
};

struct CommandLine {
    CommandKind kind = CommandKind::Run;
    QString path;             // Run: the disc to open, absolute; "" for none
    SaveRangeCommand saveRange;
    SaveStillsCommand saveStills;
    ContactSheetCommand contactSheet;
    QString error;            // Error: what is wrong, one line
};

// Parses args (without the program's name). exists tells whether a path
// names something on disk; relative paths are made absolute against
// workingFolder.
CommandLine ParseCommandLine(const QStringList& args, const std::function<bool(const QString&)>& exists,
                             const QString& workingFolder);

// The same against the real file system and the process's working folder.
CommandLine ParseCommandLine(const QStringList& args);

} // namespace framelift
