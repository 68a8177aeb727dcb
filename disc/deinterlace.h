#pragma once
// The deinterlacing modes the program offers, their names in Preferences.ini,
// and what they mean to libVLC (playback) and to libavfilter (the frame-exact
// reader), so a still shows what the user saw.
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

} // namespace framelift
