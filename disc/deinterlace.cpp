/*
 * Answers every question about deinterlacing from the single table kModes: a mode's name, the mode
 * a name stands for, its libVLC setting and its libavfilter graph. The menu order is the table's
 * order.
 */
#include "disc/deinterlace.h"

namespace framelift {

namespace {
struct Named {
    DeinterlaceMode mode;
    const char* name;
    VlcDeinterlace vlc;
    const char* filter; // "%1" stands for the first field: "top" or "bottom"
};
// Each entry's vlc is the {state, filter name} pair. The filter text is a libavfilter graph
// description, and only Bob's contains "%1", so field order changes only Bob's graph.
constexpr Named kModes[] = {
    {DeinterlaceMode::Off, "off", {0, nullptr}, ""},
    {DeinterlaceMode::Auto, "auto", {-1, "yadif"}, "yadif=mode=send_frame:parity=auto:deint=interlaced"},
    {DeinterlaceMode::Blend, "blend", {1, "blend"}, "pp=lb"},
    {DeinterlaceMode::Bob, "bob", {1, "bob"}, "field=type=%1,scale=w=iw:h=ih*2:flags=neighbor"},
    {DeinterlaceMode::Linear, "linear", {1, "linear"}, "pp=li"},
    {DeinterlaceMode::Yadif, "yadif", {1, "yadif"}, "yadif=mode=send_frame:parity=auto:deint=all"},
    {DeinterlaceMode::Yadif2x, "yadif2x", {1, "yadif2x"}, "yadif=mode=send_field:parity=auto:deint=all"},
    {DeinterlaceMode::Film, "film", {1, "ivtc"},
     "fieldmatch=order=auto:combmatch=full,yadif=mode=send_frame:parity=auto:deint=interlaced"},
};

const Named& Find(DeinterlaceMode mode)
{
    for (const Named& m : kModes)
        if (m.mode == mode)
            return m;
    // A mode that is missing from the table falls back to kModes[1], the Auto entry.
    return kModes[1];
}
} // namespace

QString DeinterlaceName(DeinterlaceMode mode)
{
    return QString::fromLatin1(Find(mode).name);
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

VlcDeinterlace VlcDeinterlaceOf(DeinterlaceMode mode)
{
    return Find(mode).vlc;
}

QString DeinterlaceFilterOf(DeinterlaceMode mode, bool bottomFieldFirst)
{
    QString filter = QString::fromLatin1(Find(mode).filter);
    // A filter without "%1" comes back unchanged. Bob with bottomFieldFirst gives
    // "field=type=bottom,scale=w=iw:h=ih*2:flags=neighbor".
    return filter.replace(QStringLiteral("%1"), bottomFieldFirst ? QStringLiteral("bottom") : QStringLiteral("top"));
}

} // namespace framelift
