#pragma once
// The button glyphs, drawn as vector shapes so they stay crisp at any
// screen resolution and need no image files.
#include <QIcon>

namespace framelift {

enum class Glyph { Rewind, Play, Pause, Stop, FastForward, SoundOn, SoundOff, Snapshot, Continuous, Timed, FullScreen, App };

QIcon GlyphIcon(Glyph glyph);

} // namespace framelift

namespace framelift {

// The frame-step buttons' glyph: a bar and a triangle pointing back (-1)
// or on (+1), in the same colours as the glyphs above.
QIcon StepIcon(int direction);

} // namespace framelift
