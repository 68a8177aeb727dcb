/*
 * Builds the one message a frame job's end produces. Each line added to a FrameJobReport raises
 * the report's icon to the most severe one seen so far, and reports merge line by line.
 * DescribeFrameJobEnd picks its lines from the way the job ended, its gaps, the stills it could
 * not take and the frames it did not save. Gap lists are cut after the first twelve, and Tell
 * shows the joined lines only when there are any.
 */
#include "app/framejobend.h"

#include "disc/discerror.h"
#include "settings/languagereader.h"

namespace framelift {

namespace {

// A damaged disc may have many gaps: the message names the first ones.
constexpr std::size_t kGapsNamed = 12;

// Ranks icons Critical, then Warning, then Information. Question and None weigh 0, so they never
// replace an icon already set: adding a Warning line and then an Information line leaves Warning.
int Weight(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical: return 3;
    case MsgIcon::Warning: return 2;
    case MsgIcon::Information: return 1;
    case MsgIcon::Question:
    case MsgIcon::None: break;
    }
    return 0;
}

} // namespace

void FrameJobReport::Add(const QString& line, MsgIcon lineIcon)
{
    lines << line;
    if (Weight(lineIcon) > Weight(icon))
        icon = lineIcon;
}

// Each line is added with the other report's icon, so the merged icon is the heavier of the two.
// An empty other report changes nothing, not even the icon.
void FrameJobReport::Add(const FrameJobReport& other)
{
    for (const QString& line : other.lines)
        Add(line, other.icon);
}

QString FormatGaps(const std::vector<FrameGap>& gaps)
{
    QStringList parts;
    for (std::size_t i = 0; i < gaps.size() && i < kGapsNamed; ++i) {
        const FrameGap& g = gaps[i];
        parts << (g.count() == 1 ? QString::number(g.first)
                                 : QString::number(g.first) + u'-' + QString::number(g.last));
    }
    // With 13 gaps, the first twelve are named and "..." follows. With exactly twelve, no "..." is
    // added.
    if (gaps.size() > kGapsNamed)
        parts << QStringLiteral("...");
    return parts.join(QStringLiteral(", "));
}

FrameJobReport DescribeFrameJobEnd(const FrameJobResult& result, int title, qint64 notSaved,
                                   const LanguageReader& lang)
{
    FrameJobReport report;
    switch (result.end) {
    case FrameJobEnd::DiscFailed:
        report.Add(lang.Text(DiscErrorKey(result.discError)), MsgIcon::Critical);
        break;
    case FrameJobEnd::OutOfRange:
        // The frame asked for is not in the title.
        report.Add(lang.Text(QStringLiteral("162")), MsgIcon::Information);
        break;
    case FrameJobEnd::SaveFailed: // the writer's report names the folder and the reason
    case FrameJobEnd::Cancelled:
    case FrameJobEnd::Done:
        break;
    }
    // Gaps are reported whatever the end, so a job that failed on the disc can also name the
    // frames it missed before that.
    if (!result.gaps.empty())
        report.Add(lang.Text(QStringLiteral("214")).arg(FormatGaps(result.gaps), QString::number(title)),
                   MsgIcon::Warning);
    // Stills: the shots or chapters that had nothing but black or fading frames.
    if (result.withoutStill > 0)
        report.Add(lang.Text(QStringLiteral("267")).arg(result.withoutStill).arg(result.stretches),
                   MsgIcon::Information);
    // Adds nothing when notSaved is 0 or less.
    report.Add(DescribeNotSaved(notSaved, lang));
    return report;
}

FrameJobReport DescribeNotSaved(qint64 notSaved, const LanguageReader& lang)
{
    FrameJobReport report;
    if (notSaved > 0)
        report.Add(lang.Text(QStringLiteral("213")).arg(notSaved), MsgIcon::Information);
    return report;
}

void Tell(const FrameJobReport& report)
{
    // All lines go into a single message, one per line, with the heaviest icon and an empty title.
    if (!report.Empty())
        ui().message(report.lines.join(u'\n'), QString(), report.icon);
}

} // namespace framelift
