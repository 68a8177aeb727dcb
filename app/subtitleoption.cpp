/*
 * Turns --subtitles text into 0 for off or a stream choice from 1 to 32, maps that choice to a
 * title's subpicture stream, and words the failure when the title lacks it.
 */
#include "app/subtitleoption.h"

#include "system/decimalnumber.h"

#include <cmath>

namespace framelift {

namespace {
constexpr int kMaxStreams = 32; // a title has at most 32 subpicture streams
} // namespace

std::optional<int> ParseSubtitleOption(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return 0;
    if (t.isEmpty() || !t[0].isDigit())
        return std::nullopt;
    const DecimalNumber n = ScanDecimal(t);
    // The number must fill the whole trimmed text and be a whole number in range, so trailing
    // characters or 33 are refused.
    if (n.length != t.size() || n.value != std::floor(n.value) || n.value < 1 || n.value > kMaxStreams)
        return std::nullopt;
    return int(n.value);
}

std::optional<int> SubpictureStreamOf(const TitleInfo& title, int choice)
{
    if (choice <= 0)
        return -1;
    if (choice > title.subtitles.size())
        return std::nullopt;
    // Choices are 1-based, so choice 2 reads the stream of the second listed subtitle.
    return title.subtitles[choice - 1].stream;
}

QString MissingSubtitleText(const TitleInfo& title, int choice)
{
    const qsizetype count = title.subtitles.size();
    return QStringLiteral("title %1 has no subtitle stream %2 (%3)")
        .arg(title.number)
        .arg(choice)
        .arg(count == 0   ? QStringLiteral("it has none")
             : count == 1 ? QStringLiteral("it has stream 1")
                          : QStringLiteral("it has streams 1 to %1").arg(count));
}

} // namespace framelift
