#pragma once
// Frame numbers, time codes and times within a title, and the one parser for
// a position typed by the user or given on the command line.
#include "disc/frameinfo.h"

#include <QString>
#include <optional>

namespace framelift {

// HH:MM:SS:FF for a 0-based frame number, counting rate.nominal() frames a
// second (non-drop: NTSC counts 30 a second). Hours take more digits when
// needed. A negative frame gives "".
QString FormatTimecode(qint64 frame, FrameRate rate);

// The frame shown at ms milliseconds from the title's start (the frame whose
// display time has begun), and the time a frame starts at.
qint64 FrameAtMs(qint64 ms, FrameRate rate);
qint64 MsOfFrame(qint64 frame, FrameRate rate);

enum class PositionError { None, Empty, Malformed, OutOfRange };

struct ParsedPosition {
    qint64 frame = -1;
    PositionError error = PositionError::None;
    bool ok() const { return error == PositionError::None; }
};

// A position in one of three forms: a time HH:MM:SS or HH:MM:SS.mmm (1 to 3
// fraction digits), a time code HH:MM:SS:FF (FF below the nominal rate), or
// a frame number (digits only). Minutes and seconds are below 60; hours take
// any number of digits. Surrounding blanks are ignored; nothing else is. The
// result is a frame number, OutOfRange when it is not below frameCount (when
// frameCount is 0 or more).
ParsedPosition ParsePosition(const QString& text, FrameRate rate, qint64 frameCount = -1);

} // namespace framelift
