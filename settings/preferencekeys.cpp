/*
 * Parsers and formatters named by the key lines of preferencekeys.h: each parser gives a typed
 * value or nothing, and nothing makes Preferences::Get fall back to the key's default.
 */
#include "settings/preferencekeys.h"

#include "system/decimalnumber.h"

#include <cmath>

namespace framelift::preference {

std::optional<int> Megabytes(const QString& text)
{
    // For example "256" scans 3 characters of 3 and is taken, while "256MB" scans only 3 of 5,
    // "1.5" is not whole and "5000" passes 4096, so each of those gives nothing.
    const DecimalNumber n = ScanDecimal(text);
    // The whole text must be the number, and a whole one in range.
    if (n.length == 0 || n.length != text.size() || n.value != std::floor(n.value) || n.value < 0 || n.value > 4096)
        return std::nullopt;
    return int(n.value);
}

QString Number(int value)
{
    return QString::number(value);
}

std::optional<DeinterlaceMode> Deinterlace(const QString& text)
{
    return DeinterlaceFromName(text.toLower());
}

std::optional<bool> OnOff(const QString& text)
{
    const QString t = text.toLower();
    if (t == u"on")
        return true;
    if (t == u"off")
        return false;
    return std::nullopt;
}

QString OnOffText(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

std::optional<bool> OneZero(const QString& text)
{
    const std::optional<qint64> n = WholeNumber(text);
    if (n == 1)
        return true;
    if (n == 0)
        return false;
    return std::nullopt;
}

QString OneZeroText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace framelift::preference
