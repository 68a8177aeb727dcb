#include "disc/deinterlace.h"

namespace framelift {

namespace {
struct Named {
    DeinterlaceMode mode;
    const char* name;
};
constexpr Named kModes[] = {
    {DeinterlaceMode::Off, "off"},     {DeinterlaceMode::Auto, "auto"},
    {DeinterlaceMode::Blend, "blend"}, {DeinterlaceMode::Bob, "bob"},
    {DeinterlaceMode::Linear, "linear"}, {DeinterlaceMode::Yadif, "yadif"},
    {DeinterlaceMode::Yadif2x, "yadif2x"}, {DeinterlaceMode::Film, "film"},
};
} // namespace

QString DeinterlaceName(DeinterlaceMode mode)
{
    for (const Named& m : kModes)
        if (m.mode == mode)
            return QString::fromLatin1(m.name);
    return QStringLiteral("auto");
}

std::optional<DeinterlaceMode> DeinterlaceFromName(const QString& name)
{
    for (const Named& m : kModes)
        if (name == QLatin1String(m.name))
            return m.mode;
    return std::nullopt;
}

QList<DeinterlaceMode> AllDeinterlaceModes()
{
    QList<DeinterlaceMode> all;
    for (const Named& m : kModes)
        all << m.mode;
    return all;
}

} // namespace framelift
