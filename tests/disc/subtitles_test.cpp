// Subtitles burnt into the reader's pictures, on subs.iso (make-subtitle-disc):
// the boxes of its subtitle stream at their place and in their colours over
// exactly the frames they are shown, none outside, from any seek (also one
// into the middle of a subtitle), at the coded and the square-pixel size;
// and none when no stream is chosen.
#include "disc/framereader.h"
#include "framecode.h"
#include "subtitledisc.h"

#include <gtest/gtest.h>

using namespace framelift;
using framelift::test::CheckSubtitleBoxes;
using framelift::test::DecodeFrameNumber;

namespace {

const QString kSubsDisc = QStringLiteral(FRAMELIFT_FIXTURE_DIR "/subs.iso");

bool OpenSubs(FrameReader& reader, const ReaderOptions& options)
{
    reader.SetOptions(options);
    if (!reader.Open(kSubsDisc) || !reader.SelectTitle(1)) {
        ADD_FAILURE() << reader.ErrorDetail().toStdString();
        return false;
    }
    return true;
}

} // namespace

TEST(Subtitles, TheTitleKnowsItsStreamAndPalette)
{
    FrameReader reader;
    ASSERT_TRUE(OpenSubs(reader, {}));
    const TitleInfo& t = *reader.Title();
    ASSERT_EQ(t.subtitles.size(), 1);
    EXPECT_EQ(t.subtitles[0].stream, 0);
    EXPECT_EQ(t.subtitles[0].language, "fr");
    int colours = 0;
    for (const quint32 entry : t.palette)
        colours += entry != 0;
    EXPECT_GE(colours, 3) << "the red, green, blue and white of the subtitle";
}

TEST(Subtitles, EveryFrameReadOnCarriesExactlyItsSubtitle)
{
    for (const bool displaySize : {false, true}) {
        FrameReader reader;
        ReaderOptions options;
        options.displaySize = displaySize;
        options.subtitleStream = 0;
        ASSERT_TRUE(OpenSubs(reader, options));
        for (qint64 n = 0; n < framelift::test::kSubtitleDiscFrames; ++n) {
            const std::optional<DecodedFrame> f = reader.Read();
            ASSERT_TRUE(f) << "frame " << n << ": " << reader.ErrorDetail().toStdString();
            ASSERT_EQ(f->info.frame, n);
            EXPECT_EQ(DecodeFrameNumber(*f->image), n);
            EXPECT_EQ(CheckSubtitleBoxes(*f->image, n).toStdString(), "") << "display size " << displaySize;
            EXPECT_EQ(f->info.subtitles, "1 (fr)");
        }
    }
}

TEST(Subtitles, ASeekFindsTheSubtitleAlreadyShown)
{
    FrameReader reader;
    ReaderOptions options;
    options.displaySize = true;
    options.subtitleStream = 0;
    ASSERT_TRUE(OpenSubs(reader, options));
    // Into the middle of each subtitle, at its first and last frames, and
    // just after each: in any order, so nothing depends on what was read before.
    for (const qint64 n : {40, 80, 25, 49, 50, 75, 87, 88, 24, 299, 0, 45}) {
        ASSERT_TRUE(reader.Seek(n)) << n;
        const std::optional<DecodedFrame> f = reader.Read();
        ASSERT_TRUE(f) << n;
        ASSERT_EQ(f->info.frame, n);
        EXPECT_EQ(CheckSubtitleBoxes(*f->image, n).toStdString(), "");
    }
}

TEST(Subtitles, NoneWithoutAStreamAndNoneOnceSwitchedOff)
{
    FrameReader reader;
    ReaderOptions options;
    options.displaySize = true;
    ASSERT_TRUE(OpenSubs(reader, options));
    ASSERT_TRUE(reader.Seek(30));
    std::optional<DecodedFrame> f = reader.Read();
    ASSERT_TRUE(f);
    EXPECT_EQ(CheckSubtitleBoxes(*f->image, 30, false).toStdString(), "");
    EXPECT_EQ(f->info.subtitles, QString());

    // Switched on while standing in the subtitle, then off again: the next
    // frames follow at once.
    options.subtitleStream = 0;
    reader.SetOptions(options);
    f = reader.Read();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->info.frame, 31);
    EXPECT_EQ(CheckSubtitleBoxes(*f->image, 31).toStdString(), "");
    options.subtitleStream = -1;
    reader.SetOptions(options);
    f = reader.Read();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->info.frame, 32);
    EXPECT_EQ(CheckSubtitleBoxes(*f->image, 32, false).toStdString(), "");

    // A stream the title does not have burns nothing in and names none.
    options.subtitleStream = 5;
    reader.SetOptions(options);
    f = reader.Read();
    ASSERT_TRUE(f);
    EXPECT_EQ(CheckSubtitleBoxes(*f->image, 33, false).toStdString(), "");
    EXPECT_EQ(f->info.subtitles, QString());
}
