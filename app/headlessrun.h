#pragma once
// What the commands that save images without a window share: their words on
// standard error, their exit statuses, the settings they take from beside
// the program, and how they name what went wrong.
#include "capture/capturefailure.h"
#include "capture/framejob.h"
#include "disc/deinterlace.h"
#include "disc/discerror.h"
#include "disc/blackbars.h"
#include "disc/discsource.h"
#include "disc/discstructure.h"
#include "system/programpaths.h"

#include <QString>

#include <optional>

#include <vector>

namespace framelift {

inline constexpr int kFailureStatus = 1;

// "framelift: " and the line on standard error; paths keep their own bytes.
void Say(const QString& text);
// Says the text and gives kFailureStatus.
int Failure(const QString& text);
// A command the disc cannot satisfy: the text and the usage, kUsageExitStatus.
int BadCommand(const QString& text);

// The prefix of the settings beside the program, read without touching the
// file; the built-in default when it cannot be read.
QString SettingsPrefix(const ProgramPaths& paths);
// The deinterlace mode chosen in the window, so what is saved here looks as it does there.
DeinterlaceMode PreferredDeinterlace(const ProgramPaths& paths);

// The disc and the title a command names, opened. When they cannot be,
// status is what the run ends with, the reason already said.
struct OpenedTitle {
    DiscSource source;
    DiscStructure structure;
    const TitleInfo* title = nullptr;
    int status = 0;
    bool ok() const { return title != nullptr; }
};
OpenedTitle OpenTitle(const QString& source, int title);
// The disc alone: title stays null, status is 0 when it opened.
OpenedTitle OpenDisc(const QString& source);

// What every command that saves images asks alike: where, in which format,
// under which prefix (empty: the settings'), with which subtitle stream
// burnt in (1-based, 0: none) and whether the bars are cropped.
struct SaveChoices {
    QString outFolder;
    ImageFormat format = ImageFormat::Png;
    QString prefix;
    int subtitles = 0;
    CropMode crop = CropMode::Off;
};
// Fills the plan's disc, title and saving from them: 0, or the status to
// end with when the title has no such subtitle stream (the reason said).
int FillSavePlan(FrameJobPlan& plan, const OpenedTitle& opened, const SaveChoices& choices);

QString DiscFailureText(DiscError error, const QString& detail);
QString SaveFailureText(const CaptureFailure& failure);
// "the disc has no title 7 (it has titles 1 to 3)"
QString NoSuchTitleText(const DiscStructure& structure, int title);
// "frames 105-239, 300 and 410-412": the gaps of a run, the first few of
// them when there are many.
QString GapList(const std::vector<FrameGap>& gaps);

} // namespace framelift
