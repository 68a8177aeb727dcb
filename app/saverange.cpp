#include "app/saverange.h"

#include "app/endsignals.h"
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

constexpr int kFailureStatus = 1;
// A progress line at most this often.
constexpr int kProgressMs = 1000;

void Say(const QString& text)
{
    // Paths in the text keep their own bytes.
    std::fputs(PathBytes("framelift: " + text + u'\n').constData(), stderr);
    std::fflush(stderr);
}

int Failure(const QString& text)
{
    Say(text);
    return kFailureStatus;
}

int BadCommand(const QString& text)
{
    std::fputs(PathBytes(QStringLiteral("framelift: %1\n\n").arg(text)).constData(), stderr);
    std::fputs(UsageText().toLocal8Bit().constData(), stderr);
    return kUsageExitStatus;
}

// The prefix of the settings beside the program, read without touching the
// file; the built-in default when it cannot be read.
QString SettingsPrefix(const ProgramPaths& paths)
{
    Settings s;
    s.Paths = paths;
    const OwnFileRead read = ReadOwnFile(s.Paths.ConfigFile(), kMaxConfigBytes);
    if (read.ok() && ReadConfigBytes(read.bytes, s))
        return s.SnapshotPrefix;
    return DefaultSnapshotPrefix();
}

// The deinterlace mode chosen in the window, so a range saved here looks as it does there.
DeinterlaceMode PreferredDeinterlace(const ProgramPaths& paths)
{
    Preferences preferences;
    preferences.Load(paths);
    return preferences.Get(kDeinterlacePreference);
}

QString DiscFailureText(DiscError error, const QString& detail)
{
    return DefaultText(DiscErrorKey(error)) + (detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail));
}

QString SaveFailureText(const CaptureFailure& failure)
{
    const QString key = SaveProblemKey(failure.problem);
    return DefaultText(QStringLiteral("110")) + u' ' + DefaultText(QStringLiteral("111")) + u' ' + failure.folder
        + u' ' + (key.isEmpty() ? failure.detail : DefaultText(key));
}

// "frames 105-239, 300 and 410-412": the gaps of a run, the first few of
// them when there are many.
QString GapList(const std::vector<FrameGap>& gaps)
{
    constexpr size_t kShown = 10;
    QStringList parts;
    for (size_t i = 0; i < gaps.size() && i < kShown; ++i) {
        const FrameGap& g = gaps[i];
        parts << (g.first == g.last ? QString::number(g.first) : QStringLiteral("%1-%2").arg(g.first).arg(g.last));
    }
    if (gaps.size() > kShown)
        parts << QStringLiteral("%1 more stretches").arg(gaps.size() - kShown);
    QString list = parts.size() == 1 ? parts.first() : parts.mid(0, parts.size() - 1).join(QStringLiteral(", "))
                                                          + QStringLiteral(" and ") + parts.last();
    const bool one = gaps.size() == 1 && gaps.front().count() == 1;
    return (one ? QStringLiteral("frame ") : QStringLiteral("frames ")) + list;
}

} // namespace

int RunSaveRange(int argc, char** argv, const SaveRangeCommand& command)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Framelift"));
    EndSignals endSignals;

    const DiscSource source = ResolveDisc(command.source);
    if (!source.ok())
        return Failure(QStringLiteral("%1: %2").arg(command.source, source.problem));
    const DiscStructure structure = ReadDiscStructure(source.path);
    if (!structure.ok())
        return Failure(DiscFailureText(structure.error, structure.detail));
    const TitleInfo* title = structure.Title(command.title);
    if (!title)
        return BadCommand(QStringLiteral("the disc has no title %1 (it has %2)")
                              .arg(command.title)
                              .arg(structure.titles.size() == 1 ? QStringLiteral("title 1")
                                                                : QStringLiteral("titles 1 to %1").arg(structure.titles.size())));
    // The positions at the title's own frame rate; their range is checked
    // against the exact frame count once the title is open.
    const ParsedPosition from = ParsePosition(command.from, title->rate);
    const ParsedPosition to = ParsePosition(command.to, title->rate);
    for (const auto& [name, text, at] : {std::tuple{"--from", command.from, from}, std::tuple{"--to", command.to, to}}) {
        if (!at.ok())
            return BadCommand(QStringLiteral("%1 '%2' is not a position at this disc's %3 frames a second")
                                  .arg(QLatin1String(name), text)
                                  .arg(title->rate.nominal()));
    }
    if (from.frame > to.frame)
        return BadCommand(QStringLiteral("--from '%1' comes after --to '%2'").arg(command.from, command.to));

    FrameJobPlan plan;
    plan.disc = source.path;
    plan.title = command.title;
    plan.first = from.frame;
    plan.last = to.frame;
    plan.request.folder = command.outFolder;
    const ProgramPaths paths = ProgramPaths::Detect(QCoreApplication::applicationDirPath());
    plan.request.prefix = command.prefix.isEmpty() ? SettingsPrefix(paths) : command.prefix;
    plan.reader.deinterlace = PreferredDeinterlace(paths);
    plan.request.format = command.format == RangeImageFormat::Jpg ? ImageFormat::Jpeg : ImageFormat::Png;
    plan.request.discLabel = DiscLabel(source);

    // Saving is all this run does: the encoders need not give way to anything.
    ImageWriter writer(8, ImageWriter::DefaultWorkers, nullptr, ImageWriter::Priority::Normal);
    FrameJob job(writer, plan);
    FrameJobResult result;
    QElapsedTimer sinceLine; // the first count is said at once, then one a second
    QObject::connect(&job, &FrameJob::progressed, &app, [&](const FrameJobProgress& p) {
        if (sinceLine.isValid() && sinceLine.elapsed() < kProgressMs)
            return;
        sinceLine.start();
        QString line = QStringLiteral("%1 of %2 frames saved").arg(p.saved).arg(p.total);
        if (p.secondsLeft >= 0)
            line += QStringLiteral(", %1 left").arg(FormatDuration(int(std::min(p.secondsLeft + 0.5, 1e8))));
        Say(line);
    });
    QObject::connect(&job, &FrameJob::finished, &app, [&](const FrameJobResult& r) {
        result = r;
        QCoreApplication::quit();
    });
    bool interrupted = false;
    QObject::connect(&endSignals, &EndSignals::EndRequested, &app, [&] {
        interrupted = true;
        job.Cancel(); // what was handed over is still saved whole
    });
    job.Start();
    app.exec();

    const QString range = QStringLiteral("frames %1 to %2 of title %3").arg(plan.first).arg(plan.last).arg(plan.title);
    const qint64 asked = plan.last - plan.first + 1;
    // Frames the disc could not give are told by number, whatever else
    // ended the run: the images around them keep their own numbers.
    const QString gaps = result.gaps.empty() ? QString()
                                             : QStringLiteral("%1 could not be read (%2 of %3 frames missing)")
                                                   .arg(GapList(result.gaps))
                                                   .arg(result.missing())
                                                   .arg(asked);
    switch (result.end) {
    case FrameJobEnd::Done:
        if (!gaps.isEmpty()) {
            if (result.saved == 0)
                return Failure(gaps + QStringLiteral(": no image saved"));
            Say(QStringLiteral("%1 images saved (%2) in %3").arg(result.saved).arg(range, plan.request.folder));
            return Failure(gaps);
        }
        Say(QStringLiteral("%1 images saved (%2) in %3").arg(result.saved).arg(range, plan.request.folder));
        return 0;
    case FrameJobEnd::OutOfRange:
        return BadCommand(QStringLiteral("%1 are not all in the title: it has %2 frames (0 to %3, the last at %4)")
                              .arg(range)
                              .arg(result.titleFrames)
                              .arg(result.titleFrames - 1)
                              .arg(FormatTimecode(result.titleFrames - 1, title->rate)));
    case FrameJobEnd::DiscFailed:
        return Failure(DiscFailureText(result.discError, result.detail));
    case FrameJobEnd::SaveFailed:
        return Failure(SaveFailureText(result.saveFailure));
    case FrameJobEnd::Cancelled:
        break;
    }
    if (!gaps.isEmpty())
        Say(gaps);
    return Failure(QStringLiteral("%1: %2 of %3 images saved before it stopped")
                       .arg(interrupted ? QStringLiteral("interrupted") : QStringLiteral("cancelled"))
                       .arg(result.saved)
                       .arg(asked));
}

} // namespace framelift
