#pragma once
// The button glyphs, drawn as vector shapes so they stay crisp at any
// screen resolution and need no image files.
#include <QIcon>

namespace framelift {

enum class Glyph { Rewind, Play, Pause, Stop, FastForward, SoundOn, SoundOff, Snapshot, Continuous, Timed, FullScreen, App };

QIcon GlyphIcon(Glyph glyph);

} // namespace framelift
