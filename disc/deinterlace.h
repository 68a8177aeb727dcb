#pragma once
// The deinterlacing modes the program offers, their names in Preferences.ini,
// and what they mean to libVLC (playback) and to libavfilter (the frame-exact
// reader): one table, so a still shows what the user saw.
#include <QString>
#include <QStringList>
#include <optional>

namespace framelift {

enum class DeinterlaceMode { Off, Auto, Blend, Bob, Linear, Yadif, Yadif2x, Film };

inline constexpr DeinterlaceMode kDefaultDeinterlace = DeinterlaceMode::Auto;

// "off", "auto", "blend", "bob", "linear", "yadif", "yadif2x", "film".
QString DeinterlaceName(DeinterlaceMode mode);
// The mode a name stands for (exact, lower case); nothing for any other text.
std::optional<DeinterlaceMode> DeinterlaceFromName(const QString& name);
// Every mode, in menu order.
QList<DeinterlaceMode> AllDeinterlaceModes();

// libVLC's setting for a mode: its "deinterlace" value (0 off, 1 on, -1
// automatic: only pictures flagged interlaced) and the filter name given to
// libvlc_video_set_deinterlace or as "deinterlace-mode" (null for off).
struct VlcDeinterlace {
    int state = 0;
    const char* mode = nullptr;
};
VlcDeinterlace VlcDeinterlaceOf(DeinterlaceMode mode);

// The libavfilter graph the frame-exact reader runs for a mode, "" for Off.
// Every graph gives one picture per decoded picture:
//  - Auto: yadif on the pictures flagged interlaced only; others pass as decoded.
//  - Blend, Linear: libpostproc's linear blend and linear interpolation.
//  - Bob: the first field in time, its lines doubled.
//  - Yadif (2x): yadif sends both fields; the still keeps the first in time,
//    which is what Yadif shows.
//  - Film: field matching rebuilds the film frames (yadif for what stays
//    combed). Nothing is decimated: each decoded picture keeps its number
//    and gives one still, so the film frame the telecine repeats shows on
//    two neighbouring numbers.
QString DeinterlaceFilterOf(DeinterlaceMode mode, bool bottomFieldFirst = false);

} // namespace framelift
