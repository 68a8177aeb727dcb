#pragma once
// The --subtitles option of the commands that save stills without a window:
// "off" (the default) or N, the 1-based subtitle stream of the title as the
// Playback menu lists it. One parser for every command that takes it.
#include "disc/discstructure.h"

#include <QString>

#include <optional>

namespace framelift {

// 0 for "off", N for a stream; nothing when the text is neither.
std::optional<int> ParseSubtitleOption(const QString& text);

// The disc's subpicture stream (0-31) the choice names in a title; -1 for
// off; nothing when the title has no Nth subtitle stream.
std::optional<int> SubpictureStreamOf(const TitleInfo& title, int choice);

// What a command line says when the title has no such stream.
QString MissingSubtitleText(const TitleInfo& title, int choice);

} // namespace framelift
