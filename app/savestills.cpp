/*
 * The headless stills run: RunTitleBatch opens each title and SaveStillsOfTitle saves one still
 * per shot or chapter of it. The plan sets only the kind of still, with no first or last frame.
 * The job's progress reports a scan share while it is scanning and a saved count once the total is
 * known. Each kind of report prints at most once a second. The result's end, the stretches without
 * a still and the gaps become stderr lines and the status. stop ends the batch on an interrupt, a
 * save failure or a cancel.
 */
#include "app/savestills.h"

#include "app/endsignals.h"
#include "app/headlessrun.h"
#include "app/subtitleoption.h"
#include "app/titlebatch.h"
#include "capture/framejob.h"
#include "capture/imagewriter.h"
#include "disc/discsource.h"
#include "disc/discstructure.h"
#include "system/programpaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace framelift {

namespace {

constexpr int kProgressMs = 1000;

// One takes the singular: 1 gives "1 shot", 3 gives "3 chapters".
QString Stretches(StillsPer per, qint64 n)
{
    if (per == StillsPer::Shot)
        return n == 1 ? QStringLiteral("1 shot") : QStringLiteral("%1 shots").arg(n);
    return n == 1 ? QStringLiteral("1 chapter") : QStringLiteral("%1 chapters").arg(n);
}

// The stills of one title into folder.
int SaveStillsOfTitle(const SaveStillsCommand& command, const OpenedTitle& opened, const QString& folder,
                      EndSignals& endSignals, ImageManifest& manifest, BatchTotals& totals, bool& stop)
{
    FrameJobPlan plan;
    plan.stills = command.per;
    // A non-zero status from FillSavePlan ends this title with that status.
    if (const int status = FillSavePlan(plan, opened, {folder, command.format,
                                                       command.prefix, command.subtitles, command.crop}))
        return status;
    plan.alreadySaved = FramesAlreadySaved(folder, plan.request.discLabel, plan.title, plan.request.format);

    QElapsedTimer sinceLine;
    // The timer restarts on every progress that gets past the one-second check, even one with
    // neither a scan share nor a total, which prints nothing.
    const JobOutcome outcome = RunFrameJob(plan, endSignals, manifest, [&](const FrameJobProgress& p) {
        if (sinceLine.isValid() && sinceLine.elapsed() < kProgressMs)
            return;
        sinceLine.start();
        // The scan share is truncated to a whole percent, so 0.999 is said as 99%.
        if (p.scanned >= 0)
            Say(QStringLiteral("finding the %1: %2% of the title read")
                    .arg(command.per == StillsPer::Shot ? QStringLiteral("shots") : QStringLiteral("chapters' stills"))
                    .arg(int(p.scanned * 100)));
        else if (p.total >= 0)
            Say(QStringLiteral("%1 of %2 stills saved").arg(p.saved).arg(p.total));
    });
    const FrameJobResult& result = outcome.result;
    totals.Add(result);
    stop = outcome.interrupted;

    // Shots or chapters without a still are told, whatever else ended the run.
    const QString without = result.withoutStill == 0
        ? QString()
        : QStringLiteral("%1 of %2 %3 black or fading throughout: no still")
              .arg(Stretches(command.per, result.withoutStill))
              .arg(result.stretches)
              .arg(result.withoutStill == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    // Gaps are counted against result.total, the number of stills asked for.
    const QString gaps = result.gaps.empty() ? QString()
                                             : QStringLiteral("the stills at %1 could not be read (%2 of %3 missing)")
                                                   .arg(GapList(result.gaps))
                                                   .arg(result.missing())
                                                   .arg(result.total);
    const QString done = QStringLiteral("%1 stills saved (%2 of title %3) in %4")
                             .arg(result.saved)
                             .arg(Stretches(command.per, result.stretches))
                             .arg(plan.title)
                             .arg(plan.request.folder)
        + SkippedText(result.skipped);
    switch (result.end) {
    case FrameJobEnd::Done:
        // Done always says the lines about missing stills and saved stills; gaps then turn the
        // status into a failure.
        if (!without.isEmpty())
            Say(without);
        Say(done);
        if (!gaps.isEmpty())
            return Failure(gaps);
        return 0;
    case FrameJobEnd::OutOfRange: // a job of stills has no range to be out of
    case FrameJobEnd::DiscFailed:
        return Failure(DiscFailureText(result.discError, result.detail));
    case FrameJobEnd::SaveFailed:
        stop = true; // the next title would go to the same disk
        return Failure(SaveFailureText(result.saveFailure));
    // A cancel or interrupt leaves the switch for the lines below.
    case FrameJobEnd::Cancelled:
        break;
    }
    if (!gaps.isEmpty())
        Say(gaps);
    // A stopped run always ends the batch. It is named interrupted when the outcome says so, and
    // cancelled otherwise.
    stop = true;
    return Failure(QStringLiteral("%1: %2 stills saved before it stopped")
                       .arg(outcome.interrupted ? QStringLiteral("interrupted") : QStringLiteral("cancelled"))
                       .arg(result.saved));
}

} // namespace

int RunSaveStills(int argc, char** argv, const SaveStillsCommand& command)
{
    return RunTitleBatch(argc, argv, {command.sources, command.title, command.outFolder}, QStringLiteral("stills"),
                         [&](const OpenedTitle& opened, const QString& folder, EndSignals& endSignals,
                             ImageManifest& manifest, BatchTotals& totals, bool& stop) {
                             // Each title the batch opens goes through SaveStillsOfTitle with the
                             // same command.
                             return SaveStillsOfTitle(command, opened, folder, endSignals, manifest, totals, stop);
                         });
}

} // namespace framelift
