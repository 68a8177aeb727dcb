/*
 * Checks FormatTimecode, which writes HH:MM:SS:FF at the nominal rate; the frame and millisecond
 * conversions, which must round-trip; ParsePosition, which reads a frame number, a clock time with
 * an optional fraction, or a timecode, and refuses anything else; and the deinterlace names, which
 * must round-trip.
 */
#include "disc/deinterlace.h"
#include "disc/timecode.h"

#include <gtest/gtest.h>

using namespace framelift;

TEST(Timecode, FormatsAtTheNominalRate)
{
    struct Case { qint64 frame; FrameRate rate; const char* text; };
    // 25 * 3725 + 7 is 3725 seconds, that is 1 h 2 min 5 s, plus 7 frames. 25 * 360000 frames is
    // 100 hours, so the hours are not held to two digits. A negative frame gives an empty string.
    const Case cases[] = {
        {0, kPalRate, "00:00:00:00"},
        {24, kPalRate, "00:00:00:24"},
        {25, kPalRate, "00:00:01:00"},
        {499, kPalRate, "00:00:19:24"},
        {25 * 3725 + 7, kPalRate, "01:02:05:07"},
        {29, kNtscRate, "00:00:00:29"},
        {30, kNtscRate, "00:00:01:00"},      // non-drop: 30 a second
        {25LL * 360000, kPalRate, "100:00:00:00"},
        {-1, kPalRate, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTimecode(c.frame, c.rate), QString::fromLatin1(c.text)) << c.frame;
}

TEST(Timecode, FramesAndMillisecondsRoundTrip)
{
    for (FrameRate rate : {kPalRate, kNtscRate}) {
        // Each frame's start in milliseconds must map back to that frame, and one millisecond
        // earlier to the frame before, so MsOfFrame gives the first millisecond at which a frame
        // is shown.
        for (qint64 f : {0LL, 1LL, 29LL, 30LL, 1000LL, 107892LL, 10000000LL}) {
            const qint64 ms = MsOfFrame(f, rate);
            EXPECT_EQ(FrameAtMs(ms, rate), f) << f;
            if (ms > 0) {
                EXPECT_EQ(FrameAtMs(ms - 1, rate), f - 1) << f;
            }
        }
    }
    EXPECT_EQ(FrameAtMs(1000, kNtscRate), 29); // 29.97 frames have begun by 1 s
    EXPECT_EQ(MsOfFrame(25, kPalRate), 1000);
}

TEST(ParsePosition, ReadsTheThreeFormsAndRefusesTheRest)
{
    struct Case { const char* text; FrameRate rate; qint64 count; qint64 frame; PositionError error; };
    // At 25 fps, 10.5 s gives 262.5 frames, which rounds down to 262, and 10.040 s gives 251. NTSC
    // timecode counts 30 a second, so 00:00:01:29 is 59, while a clock time of 1 s is 29, as with
    // FrameAtMs. A count of -1 sets no upper bound.
    const Case cases[] = {
        {"0", kPalRate, 500, 0, PositionError::None},
        {"499", kPalRate, 500, 499, PositionError::None},
        {"500", kPalRate, 500, 500, PositionError::OutOfRange},
        {" 12 ", kPalRate, -1, 12, PositionError::None},
        {"00:00:10", kPalRate, 500, 250, PositionError::None},
        {"00:00:10.5", kPalRate, 500, 262, PositionError::None},
        {"00:00:10.040", kPalRate, 500, 251, PositionError::None},
        {"00:00:19:24", kPalRate, 500, 499, PositionError::None},
        {"00:00:01:29", kNtscRate, -1, 59, PositionError::None},
        {"00:00:01", kNtscRate, -1, 29, PositionError::None},
        {"00:00:00:25", kPalRate, -1, -1, PositionError::Malformed},  // FF past the rate
        {"00:00:00:5", kPalRate, -1, -1, PositionError::Malformed},   // FF takes two digits
        {"00:60:00", kPalRate, -1, -1, PositionError::Malformed},
        {"00:00:61", kPalRate, -1, -1, PositionError::Malformed},
        {"1:2:3", kPalRate, -1, -1, PositionError::Malformed},
        {"00:00:01.1234", kPalRate, -1, -1, PositionError::Malformed},
        {"-5", kPalRate, -1, -1, PositionError::Malformed},
        {"+5", kPalRate, -1, -1, PositionError::Malformed},
        {"1e3", kPalRate, -1, -1, PositionError::Malformed},
        {"12a", kPalRate, -1, -1, PositionError::Malformed},
        {"", kPalRate, -1, -1, PositionError::Empty},
        {"   ", kPalRate, -1, -1, PositionError::Empty},
        {"01:00:00", kPalRate, 500, 90000, PositionError::OutOfRange},
    };
    for (const Case& c : cases) {
        const ParsedPosition p = ParsePosition(QString::fromLatin1(c.text), c.rate, c.count);
        EXPECT_EQ(int(p.error), int(c.error)) << '"' << c.text << '"';
        // An out-of-range result still carries the parsed frame: 01:00:00 at 25 fps is 90000, past
        // the 500 frames. The frames of Malformed and Empty results are not compared.
        if (c.error == PositionError::None || c.error == PositionError::OutOfRange) {
            EXPECT_EQ(p.frame, c.frame) << '"' << c.text << '"';
        }
    }
}

TEST(Deinterlace, NamesRoundTripAndUnknownNamesAreRefused)
{
    // Every mode's name must parse back to the same mode. There are eight modes, "Yadif" and the
    // empty name are refused, and the default mode is named "auto".
    for (DeinterlaceMode m : AllDeinterlaceModes())
        EXPECT_EQ(DeinterlaceFromName(DeinterlaceName(m)), m);
    EXPECT_EQ(AllDeinterlaceModes().size(), 8);
    EXPECT_FALSE(DeinterlaceFromName(QStringLiteral("Yadif")));
    EXPECT_FALSE(DeinterlaceFromName(QString()));
    EXPECT_EQ(DeinterlaceName(kDefaultDeinterlace), QStringLiteral("auto"));
}
