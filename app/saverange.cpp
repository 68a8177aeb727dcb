/*
 * The headless --save-range run: RunTitleBatch opens each title asked for and calls
 * SaveRangeOfTitle with its folder, the end signals, the manifest and the running totals. For one
 * title, --from and --to are parsed at the title's frame rate and a FrameJobPlan is built through
 * FillSavePlan. The job then runs with a progress line at most once a second. Its end becomes
 * stderr lines and a status. stop tells the batch to go no further. It is set by an interrupt, bad
 * positions, a range outside a single title, a save failure or a cancel.
 */
#include "app/saverange.h"

#include "app/endsignals.h"
#include "app/headlessrun.h"
#include "app/subtitleoption.h"
#include "app/titlebatch.h"
#include "capture/framejob.h"
#include "capture/imagewriter.h"
#include "disc/discsource.h"
#include "disc/discstructure.h"
#include "disc/timecode.h"
#include "playback/snapshotoptions.h"
#include "settings/configfile.h"
#include "settings/languagekeys.h"
#include "settings/preferencekeys.h"
#include "system/ownfile.h"
#include "system/pathbytes.h"
#include "system/programpaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace framelift {

namespace {

// A progress line at most this often.
constexpr int kProgressMs = 1000;

// The range of one title into folder.
int SaveRangeOfTitle(const SaveRangeCommand& command, const OpenedTitle& opened, const QString& folder,
                     EndSignals& endSignals, ImageManifest& manifest, BatchTotals& totals, bool& stop)
{
    const TitleInfo* title = opened.title;
    // The positions at the title's own frame rate; their range is checked
    // against the exact frame count once the title is open.
    const ParsedPosition from = ParsePosition(command.from, title->rate);
    const ParsedPosition to = ParsePosition(command.to, title->rate);
    // Both positions are checked in one loop. The first that does not parse is reported as a bad
    // command, and stop keeps any further title from being tried.
    for (const auto& [name, text, at] : {std::tuple{"--from", command.from, from}, std::tuple{"--to", command.to, to}}) {
        if (!at.ok()) {
            stop = true;
            return BadCommand(QStringLiteral("%1 '%2' is not a position at this disc's %3 frames a second")
                                  .arg(QLatin1String(name), text)
                                  .arg(title->rate.nominal()));
        }
    }
    // The positions are compared as frame numbers, so two that name the same frame give a
    // one-frame range.
    if (from.frame > to.frame) {
        stop = true;
        return BadCommand(QStringLiteral("--from '%1' comes after --to '%2'").arg(command.from, command.to));
    }

    FrameJobPlan plan;
    plan.first = from.frame;
    plan.last = to.frame;
    // Over every title, --to past a title's end means its last frame.
    plan.clampEnd = command.allTitles;
    // A non-zero status from FillSavePlan ends this title with that status and leaves stop as it
    // was.
    if (const int status = FillSavePlan(plan, opened, {folder, command.format,
                                                       command.prefix, command.subtitles, command.crop}))
        return status;
    // Frames already saved in the folder go into the plan, and the job's skipped count is reported
    // through SkippedText.
    plan.alreadySaved = FramesAlreadySaved(folder, plan.request.discLabel, plan.title, plan.request.format);

    QElapsedTimer sinceLine; // the first count is said at once, then one a second
    const JobOutcome outcome = RunFrameJob(plan, endSignals, manifest, [&](const FrameJobProgress& p) {
        // The timer stays invalid until its first start, so the first progress prints at once; any
        // other within 1000 ms of the last line is dropped.
        if (sinceLine.isValid() && sinceLine.elapsed() < kProgressMs)
            return;
        sinceLine.start();
        QString line = QStringLiteral("%1 of %2 frames saved").arg(p.saved).arg(p.total);
        if (p.secondsLeft >= 0)
            line += QStringLiteral(", %1 left").arg(FormatDuration(int(std::min(p.secondsLeft + 0.5, 1e8))));
        Say(line);
    });
    const FrameJobResult& result = outcome.result;
    totals.Add(result);
    // An interrupted run always stops the batch; the cases below can set stop too.
    stop = outcome.interrupted;

    const QString range = QStringLiteral("frames %1 to %2 of title %3").arg(plan.first).arg(plan.last).arg(plan.title);
    // asked counts both ends: frames 0 to 24 give 25.
    const qint64 asked = plan.last - plan.first + 1;
    // Frames the disc could not give are told by number, whatever else
    // ended the run: the images around them keep their own numbers.
    const QString gaps = result.gaps.empty() ? QString()
                                             : QStringLiteral("%1 could not be read (%2 of %3 frames missing)")
                                                   .arg(GapList(result.gaps))
                                                   .arg(result.missing())
                                                   .arg(asked);
    const QString done = QStringLiteral("%1 images saved (%2) in %3").arg(result.saved).arg(range, plan.request.folder)
        + SkippedText(result.skipped);
    switch (result.end) {
    case FrameJobEnd::Done:
        if (!gaps.isEmpty()) {
            // Gaps make Done a failure. With nothing saved or skipped, the gaps alone are the
            // failure text; otherwise the saved line is said first.
            if (result.saved == 0 && result.skipped == 0)
                return Failure(gaps + QStringLiteral(": no image saved"));
            Say(done);
            return Failure(gaps);
        }
        Say(done);
        return 0;
    case FrameJobEnd::OutOfRange:
        // Over every title, a title too short for --from gives status 0 and leaves stop as the
        // interrupt set it.
        if (command.allTitles) {
            // Another title may well reach --from: this one is told and passed.
            Say(QStringLiteral("title %1 has %2 frames: none from --from '%3' on, nothing saved from it")
                    .arg(plan.title)
                    .arg(result.titleFrames)
                    .arg(command.from));
            return 0;
        }
        stop = true;
        // For a title of 1500 frames this names 0 to 1499 and the time code of frame 1499.
        return BadCommand(QStringLiteral("%1 are not all in the title: it has %2 frames (0 to %3, the last at %4)")
                              .arg(range)
                              .arg(result.titleFrames)
                              .arg(result.titleFrames - 1)
                              .arg(FormatTimecode(result.titleFrames - 1, title->rate)));
    case FrameJobEnd::DiscFailed:
        // A disc failure ends this title only, unless the run was also interrupted.
        return Failure(DiscFailureText(result.discError, result.detail));
    case FrameJobEnd::SaveFailed:
        stop = true; // the next title would go to the same disk
        return Failure(SaveFailureText(result.saveFailure));
    case FrameJobEnd::Cancelled:
        break;
    }
    // A cancel or interrupt still names the gaps, then fails with how many of the asked frames
    // were saved.
    if (!gaps.isEmpty())
        Say(gaps);
    stop = true;
    return Failure(QStringLiteral("%1: %2 of %3 images saved before it stopped")
                       .arg(outcome.interrupted ? QStringLiteral("interrupted") : QStringLiteral("cancelled"))
                       .arg(result.saved)
                       .arg(asked));
}

} // namespace

int RunSaveRange(int argc, char** argv, const SaveRangeCommand& command)
{
    return RunTitleBatch(argc, argv, {command.sources, command.title, command.outFolder}, QStringLiteral("images"),
                         [&](const OpenedTitle& opened, const QString& folder, EndSignals& endSignals,
                             ImageManifest& manifest, BatchTotals& totals, bool& stop) {
                             // Each title the batch opens goes through SaveRangeOfTitle with the
                             // same command.
                             return SaveRangeOfTitle(command, opened, folder, endSignals, manifest, totals, stop);
                         });
}

} // namespace framelift
