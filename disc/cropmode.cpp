/*
 * Converts CropMode to and from its names, and writes a crop rectangle as text. CropModeName gives
 * "off" for every value other than Auto.
 */
#include "disc/cropmode.h"

namespace framelift {

std::optional<CropMode> CropModeFromText(const QString& text)
{
    if (text.compare(u"off", Qt::CaseInsensitive) == 0)
        return CropMode::Off;
    if (text.compare(u"auto", Qt::CaseInsensitive) == 0)
        return CropMode::Auto;
    return std::nullopt;
}

QString CropModeName(CropMode mode)
{
    return mode == CropMode::Auto ? QStringLiteral("auto") : QStringLiteral("off");
}

QString CropText(QRect area)
{
    // An area 720 wide and 360 high at (0, 60) gives "720x360+0+60".
    return QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
}

} // namespace framelift
