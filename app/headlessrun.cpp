/*
 * Helpers shared by the commands that save images without a window: they write messages to
 * standard error, turn disc and save failures into text, and open the disc and title a command
 * names. OpenTitle calls OpenDisc first and then looks the title up; each failure prints its
 * reason at once and leaves the exit status in OpenedTitle.status. FillSavePlan takes an
 * OpenedTitle whose title is set and copies into the plan the disc, the title, the subtitle
 * stream, the output choices, and the prefix and deinterlace mode from the settings beside the
 * program.
 */
#include "app/headlessrun.h"

#include "app/commandline.h"
#include "app/commandreply.h"
#include "app/subtitleoption.h"
#include "playback/snapshotoptions.h"
#include "settings/configfile.h"
#include "settings/languagekeys.h"
#include "settings/preferencekeys.h"
#include "system/ownfile.h"
#include "system/pathbytes.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace framelift {

void Say(const QString& text)
{
    // Paths in the text keep their own bytes.
    std::fputs(PathBytes("framelift: " + text + u'\n').constData(), stderr);
    // Flushed at once, so each line is out before the run goes on or ends.
    std::fflush(stderr);
}

int Failure(const QString& text)
{
    Say(text);
    return kFailureStatus;
}

int BadCommand(const QString& text)
{
    // A blank line separates the reason from the usage text. The reason goes through PathBytes,
    // while the usage text goes out in the local 8-bit encoding.
    std::fputs(PathBytes(QStringLiteral("framelift: %1\n\n").arg(text)).constData(), stderr);
    std::fputs(UsageText().toLocal8Bit().constData(), stderr);
    return kUsageExitStatus;
}

QString SettingsPrefix(const ProgramPaths& paths)
{
    // A fresh Settings with only Paths set. If the config file cannot be read or its bytes do not
    // parse, the built-in prefix is used, so a command is never stopped by it.
    Settings s;
    s.Paths = paths;
    const OwnFileRead read = ReadOwnFile(s.Paths.ConfigFile(), kMaxConfigBytes);
    if (read.ok() && ReadConfigBytes(read.bytes, s))
        return s.SnapshotPrefix;
    return DefaultSnapshotPrefix();
}

DeinterlaceMode PreferredDeinterlace(const ProgramPaths& paths)
{
    Preferences preferences;
    preferences.Load(paths);
    return preferences.Get(kDeinterlacePreference);
}

QString DiscFailureText(DiscError error, const QString& detail)
{
    // The detail is added in parentheses only when it is non-empty.
    return DefaultText(DiscErrorKey(error)) + (detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail));
}

QString SaveFailureText(const CaptureFailure& failure)
{
    const QString key = SaveProblemKey(failure.problem);
    // The last part is the text for the problem's key, or the failure's raw detail when the
    // problem has no key.
    return DefaultText(QStringLiteral("110")) + u' ' + DefaultText(QStringLiteral("111")) + u' ' + failure.folder
        + u' ' + (key.isEmpty() ? failure.detail : DefaultText(key));
}

QString GapList(const std::vector<FrameGap>& gaps)
{
    constexpr size_t kShown = 10;
    QStringList parts;
    // Only the first kShown gaps are spelled out. With 12 gaps the list ends in "2 more
    // stretches". Gaps {3-3, 10-12} give "frames 3 and 10-12".
    for (size_t i = 0; i < gaps.size() && i < kShown; ++i) {
        const FrameGap& g = gaps[i];
        parts << (g.first == g.last ? QString::number(g.first) : QStringLiteral("%1-%2").arg(g.first).arg(g.last));
    }
    if (gaps.size() > kShown)
        parts << QStringLiteral("%1 more stretches").arg(gaps.size() - kShown);
    QString list = parts.size() == 1 ? parts.first() : parts.mid(0, parts.size() - 1).join(QStringLiteral(", "))
                                                          + QStringLiteral(" and ") + parts.last();
    // Only a single gap of a single frame reads "frame 7". A single gap of 5-6 still reads "frames
    // 5-6".
    const bool one = gaps.size() == 1 && gaps.front().count() == 1;
    return (one ? QStringLiteral("frame ") : QStringLiteral("frames ")) + list;
}

QString NoSuchTitleText(const DiscStructure& structure, int title)
{
    return QStringLiteral("the disc has no title %1 (it has %2)")
        .arg(title)
        .arg(structure.titles.size() == 1 ? QStringLiteral("title 1")
                                          : QStringLiteral("titles 1 to %1").arg(structure.titles.size()));
}

OpenedTitle OpenTitle(const QString& source, int title)
{
    OpenedTitle opened = OpenDisc(source);
    // The reason is already said and the status is set; title stays null.
    if (opened.status != 0)
        return opened;
    opened.title = opened.structure.Title(title);
    // A missing title is a usage error, so the usage text follows the reason.
    if (!opened.title)
        opened.status = BadCommand(NoSuchTitleText(opened.structure, title));
    return opened;
}

OpenedTitle OpenDisc(const QString& source)
{
    OpenedTitle opened;
    opened.source = ResolveDisc(source);
    if (!opened.source.ok()) {
        // The message names the source as the user gave it, not the resolved path.
        opened.status = Failure(QStringLiteral("%1: %2").arg(source, opened.source.problem));
        return opened;
    }
    opened.structure = ReadDiscStructure(opened.source.path);
    if (!opened.structure.ok())
        opened.status = Failure(DiscFailureText(opened.structure.error, opened.structure.detail));
    return opened;
}

int FillSavePlan(FrameJobPlan& plan, const OpenedTitle& opened, const SaveChoices& choices)
{
    // opened.title is dereferenced, so only an opened title may be passed. When the stream is
    // missing, the plan is left untouched.
    const std::optional<int> subtitleStream = SubpictureStreamOf(*opened.title, choices.subtitles);
    if (!subtitleStream)
        return BadCommand(MissingSubtitleText(*opened.title, choices.subtitles));
    plan.disc = opened.source.path;
    plan.title = opened.title->number;
    plan.reader.subtitleStream = *subtitleStream;
    plan.request.folder = choices.outFolder;
    // Found from the program's own folder, so the prefix and the deinterlace mode come from the
    // settings beside the executable.
    const ProgramPaths paths = ProgramPaths::Detect(QCoreApplication::applicationDirPath());
    plan.request.prefix = choices.prefix.isEmpty() ? SettingsPrefix(paths) : choices.prefix;
    plan.reader.deinterlace = PreferredDeinterlace(paths);
    plan.request.format = choices.format;
    plan.request.discLabel = DiscLabel(opened.source);
    plan.crop = choices.crop;
    return 0;
}

} // namespace framelift
