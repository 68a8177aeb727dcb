/*
 * Converts between frame numbers, millisecond times and HH:MM:SS:FF time codes, and parses a typed
 * position into a frame number. Millisecond conversions use the rate as the exact fraction
 * num/den, while time codes count the rounded nominal rate each second. ParsePosition tries bare
 * digits first, then the clock form, sending a ':' fraction down the time code path and a '.'
 * fraction through FrameAtMs.
 */
#include "disc/timecode.h"

#include "system/decimalnumber.h"

#include <QRegularExpression>

#include <limits>

namespace framelift {

int FrameRate::nominal() const
{
    if (num <= 0 || den <= 0)
        return 0;
    // Rounds num/den to the nearest whole: 30000/1001 gives (30000 + 500) / 1001 = 30, and 25/1
    // gives 25.
    return int((qint64(num) + den / 2) / den);
}

QString FormatTimecode(qint64 frame, FrameRate rate)
{
    const int fps = rate.nominal();
    if (frame < 0 || fps <= 0)
        return {};
    // Frame 1805 at 30 a second gives 60 seconds and 5 frames over, so 00:01:00:05.
    const qint64 seconds = frame / fps;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(frame % fps, 2, 10, QLatin1Char('0'));
}

qint64 FrameAtMs(qint64 ms, FrameRate rate)
{
    if (ms < 0 || rate.num <= 0 || rate.den <= 0)
        return -1;
    // Exact in integers: frame = floor(ms * num / (den * 1000)).
    return qint64((__int128(ms) * rate.num) / (__int128(rate.den) * 1000));
}

qint64 MsOfFrame(qint64 frame, FrameRate rate)
{
    if (frame < 0 || rate.num <= 0 || rate.den <= 0)
        return -1;
    // The first millisecond at which the frame shows: ceil(frame * den * 1000 / num).
    const __int128 scaled = __int128(frame) * rate.den * 1000;
    // Frame 1 at 30000/1001 gives ceil(1001000 / 30000) = 34 ms, and FrameAtMs(34) floors back to
    // frame 1.
    return qint64((scaled + rate.num - 1) / rate.num);
}

ParsedPosition ParsePosition(const QString& text, FrameRate rate, qint64 frameCount)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {-1, PositionError::Empty};
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,15}$"));
    static const QRegularExpression clock(
        QStringLiteral("^([0-9]{1,6}):([0-9]{2}):([0-9]{2})(?:([.:])([0-9]{1,3}))?$"));
    qint64 frame = -1;
    // The patterns let only digits through: each group reads as a whole number.
    const auto whole = [](QStringView digits) { return WholeNumber(digits).value_or(0); };
    if (number.match(t).hasMatch()) {
        frame = whole(t);
    } else if (const QRegularExpressionMatch m = clock.match(t); m.hasMatch()) {
        const qint64 h = whole(m.capturedView(1));
        const qint64 mi = whole(m.capturedView(2));
        const qint64 s = whole(m.capturedView(3));
        if (mi >= 60 || s >= 60)
            return {-1, PositionError::Malformed};
        const qint64 seconds = h * 3600 + mi * 60 + s;
        if (m.captured(4) == u":") {
            // A time code: whole seconds at the nominal rate, then frames.
            const int fps = rate.nominal();
            if (m.captured(5).size() != 2 || fps <= 0)
                return {-1, PositionError::Malformed};
            const qint64 ff = whole(m.capturedView(5));
            // At a nominal 25 a second, FF 25 or more would name the next second, so it is
            // refused.
            if (ff >= fps)
                return {-1, PositionError::Malformed};
            frame = seconds * fps + ff;
        } else {
            const QString fraction = m.captured(5);
            // Padding on the right makes ".5" read as 500 ms: 00:00:01.5 at 25/1 is 1500 ms, frame
            // 37.
            const qint64 ms = fraction.isEmpty() ? 0 : whole(fraction.leftJustified(3, u'0'));
            frame = FrameAtMs(seconds * 1000 + ms, rate);
        }
    } else {
        return {-1, PositionError::Malformed};
    }
    // A bad rate makes FrameAtMs give -1.
    if (frame < 0)
        return {-1, PositionError::Malformed};
    // The frame is still returned with OutOfRange.
    if (frameCount >= 0 && frame >= frameCount)
        return {frame, PositionError::OutOfRange};
    return {frame, PositionError::None};
}

} // namespace framelift
