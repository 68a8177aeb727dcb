// The main window's layout pass: positions for a range of window sizes,
// the minimum size with its nested passes, and the logerror.txt trace.
#include "app/layoutpass.h"
#include "support/designdistances.h"
#include "support/ownfiletypes.h"
#include "support/tempfolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <vector>

using namespace framelift;

namespace {

// Used twice: InputFor turns it into outer width as (client + 2 × border) × twips per pixel, and
// FakeWindow subtracts it again to get client width back from an outer width it was given.
constexpr float kBorder = 4;          // left and right window border, pixels
// Outer height is client height plus this, so a 498-pixel client at 15 twips per pixel gives (498
// + 51) × 15 = 8235 twips, exactly the minimum outer height.
constexpr float kFrameHeight = 51;    // borders, caption and menu bar, pixels

// A window with 4-pixel borders and the design's recorded distances.
LayoutInput InputFor(float w, float h, float tpp = 15, float border = kBorder)
{
    // At the defaults, 447 × 495 gives outer 6825 × 8190 twips; the design rects are both the
    // current layout and the base for the recorded bottom distances.
    LayoutInput in;
    in.clientWidth = w;
    in.clientHeight = h;
    in.twipsPerPixel = tpp;
    in.outerWidthTwips = (w + 2 * border) * tpp;
    in.outerHeightTwips = (h + kFrameHeight) * tpp;
    in.current = DesignLayout::Rects();
    in.recorded = RecordBottomDistances(DesignLayout::clientHeight, DesignLayout::Rects());
    return in;
}

// Splitting on '\n' leaves the '\r' on each line and an empty last piece after the final CRLF;
// dropping that piece makes one pass count as four lines.
QList<QByteArray> TraceLinesIn(const test::TempFolder& folder)
{
    QList<QByteArray> lines = folder.read("logerror.txt").split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(LayoutPass, RecordsTheDesignBottomDistances)
{
    // 495 is the design client height, so these are the distances the controls had in the
    // designer.
    test::ExpectDesignDistances(RecordBottomDistances(495, DesignLayout::Rects()));
}

TEST(LayoutPass, StageIsTheLargestCentred4By3AboveTheProgressBar)
{
    struct Case { float w, h; LayoutRect stage; float progressTop; };
    // The player's bottom must end strictly above the progress bar, whose top is h − 165. At 495
    // the bar is at 330, so 8 + 324 = 332 is too tall and the stage shrinks to 321 high, 428 wide,
    // left (447 − 428) / 2 = 9.5. At 497 the bar is at 332, which equals the bottom, so it shrinks
    // to 323.
    const std::vector<Case> cases = {
        {447, 495, {9.5f, 8, 428, 321}, 330},  // design size: 324 would reach the bar, shrunk
        {447, 700, {7.5f, 8, 432, 324}, 535},  // tall: black space below the player
        {1000, 495, {286, 8, 428, 321}, 330},  // wide: height-limited and centred
        {447, 498, {7.5f, 8, 432, 324}, 333},  // bar one pixel below the player: kept
        {447, 497, {(447 - 323 * 4.0f / 3.0f) / 2, 8, 323 * 4.0f / 3.0f, 323}, 332}, // bar at the bottom edge: equality shrinks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const LayoutResult r = ComputeLayout(InputFor(c.w, c.h));
        EXPECT_EQ(r.rects.stage, c.stage) << r.rects.stage.Left << "," << r.rects.stage.Top << ","
                                          << r.rects.stage.Width << "," << r.rects.stage.Height;
        EXPECT_EQ(r.rects.movieProgress.Top, c.progressTop);
        // Strict: touching the bar counts as overlap.
        EXPECT_LT(r.rects.stage.Top + r.rects.stage.Height, r.rects.movieProgress.Top);
    }
}

TEST(LayoutPass, BottomAnchoredControlsKeepTheirDistanceFromTheBottom)
{
    const LayoutRects design = DesignLayout::Rects();
    for (float h : {495.0f, 549.0f, 700.0f, 1234.5f}) {
        SCOPED_TRACE(h);
        const LayoutRects x = ComputeLayout(InputFor(600, h)).rects;
        // Each control's top is h minus its distance, e.g. at 495 the progress bar sits at 495 −
        // 165 = 330; the height is the design's, whatever the window height, including a
        // fractional one like 1234.5.
        const struct { const char* name; LayoutRect got, was; float fromBottom; } rows[] = {
            {"toolsFrame", x.toolsFrame, design.toolsFrame, 65},
            {"editTitle", x.editTitle, design.editTitle, 82},
            {"controlFrame", x.controlFrame, design.controlFrame, 131},
            {"mediaActionsTitle", x.mediaActionsTitle, design.mediaActionsTitle, 148},
            {"timeElapsed", x.timeElapsed, design.timeElapsed, 147},
            {"movieProgress", x.movieProgress, design.movieProgress, 165},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(row.got.Top, h - row.fromBottom);
            EXPECT_EQ(row.got.Height, row.was.Height);
        }
    }
}

TEST(LayoutPass, StripsAndHeadingsStretchAndTheTimeLabelStaysRight)
{
    for (float w : {447.0f, 455.0f, 1000.0f}) {
        SCOPED_TRACE(w);
        const LayoutRects x = ComputeLayout(InputFor(w, 600)).rects;
        for (const LayoutRect& r : {x.toolsFrame, x.controlFrame, x.editTitle, x.mediaActionsTitle, x.movieProgress}) {
            EXPECT_EQ(r.Left, 8);
            // Strips keep an 8-pixel left margin and end 7 pixels from the right; the 249-wide
            // time label is right-aligned to that same edge, so its left is w − 256.
            EXPECT_EQ(r.Left + r.Width, w - 7);
        }
        EXPECT_EQ(x.timeElapsed.Left, w - 256);
        EXPECT_EQ(x.timeElapsed.Width, 249);
        EXPECT_EQ(x.timeElapsed.Left + x.timeElapsed.Width, w - 7);
    }
}

TEST(LayoutPass, VolumeSliderAndMuteSitAtTheRightEndOfTheirStrip)
{
    // The gap between slider and strip end is 24 pixels less both borders.
    struct Case { float w, tpp, border, gap; };
    // The border reaches the layout only through outerWidthTwips, so the gap is 24 − 2 × border:
    // 16 for 4, 22 for 1, 24 for 0; twips per pixel and window width do not change it.
    const std::vector<Case> cases = {
        {447, 15, 4, 16}, {1000, 15, 4, 16}, {600, 12, 4, 16}, {600, 15, 0, 24}, {600, 15, 1, 22},
    };
    const LayoutRects design = DesignLayout::Rects();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " tpp " << c.tpp << " border " << c.border);
        const LayoutRects x = ComputeLayout(InputFor(c.w, 600, c.tpp, c.border)).rects;
        EXPECT_FLOAT_EQ(x.controlFrame.Width - (x.volumeSlider.Left + x.volumeSlider.Width), c.gap);
        // Mute sits flush against the slider's left edge, both keeping the design's top and width.
        EXPECT_FLOAT_EQ(x.muteStatus.Left + x.muteStatus.Width, x.volumeSlider.Left);
        EXPECT_EQ(x.volumeSlider.Top, design.volumeSlider.Top);
        EXPECT_EQ(x.volumeSlider.Width, design.volumeSlider.Width);
        EXPECT_EQ(x.muteStatus.Top, design.muteStatus.Top);
        EXPECT_EQ(x.muteStatus.Width, design.muteStatus.Width);
    }
}

TEST(LayoutPass, CoverMatchesTheStageAndTheToolTipLineFillsTheBottom)
{
    for (const auto& [w, h] : std::vector<std::pair<float, float>>{{447, 495}, {447, 700}, {1000, 495}, {801, 633}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const LayoutRects x = ComputeLayout(InputFor(w, h)).rects;
        // The cover rect equals the stage exactly; the tool-tip line runs from the tools strip's
        // bottom to the client's bottom across the full width.
        EXPECT_EQ(x.logoHide, x.stage);
        EXPECT_EQ(x.toolTips.Left, 0);
        EXPECT_EQ(x.toolTips.Top, x.toolsFrame.Top + x.toolsFrame.Height);
        EXPECT_EQ(x.toolTips.Width, w);
        EXPECT_EQ(x.toolTips.Top + x.toolTips.Height, h);
    }
}

TEST(LayoutPass, SizesBelowTheMinimumAskForIt)
{
    struct Case { float outerW, outerH; bool width, height; };
    // 6825 × 8235 twips is exactly the minimum and asks for nothing; one twip less on an axis
    // raises that axis's flag alone.
    const std::vector<Case> cases = {
        {6825, 8235, false, false}, {6824, 8235, true, false}, {6825, 8234, false, true},
        {4500, 4500, true, true},   {15000, 9000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outerW << " x " << c.outerH);
        LayoutInput in = InputFor(447, 495);
        in.outerWidthTwips = c.outerW;
        in.outerHeightTwips = c.outerH;
        const LayoutResult r = ComputeLayout(in);
        EXPECT_EQ(r.needsMinWidth, c.width);
        EXPECT_EQ(r.needsMinHeight, c.height);
    }
    EXPECT_EQ(MinimumOuterPixels(15), QSize(455, 549));
    // Minimum twips divided by twips per pixel, rounded up: at 10, 682.5 × 823.5 becomes 683 ×
    // 824.
    EXPECT_EQ(MinimumOuterPixels(12), QSize(569, 687));  // 568.75 x 686.25, rounded up
    EXPECT_EQ(MinimumOuterPixels(10), QSize(683, 824));
}

TEST(LayoutPass, MinimisedWindowIsLeftAlone)
{
    // 200 × 100 is below the minimum, yet a minimised window raises no flag and gets its current
    // rects back untouched.
    LayoutInput in = InputFor(200, 100);
    in.minimised = true;
    in.current.stage = {1, 2, 3, 4};
    const LayoutResult r = ComputeLayout(in);
    EXPECT_TRUE(r.minimised);
    EXPECT_FALSE(r.needsMinWidth || r.needsMinHeight);
    EXPECT_EQ(r.rects.stage, (LayoutRect{1, 2, 3, 4}));
}

TEST(LayoutPass, PixelRectRoundsEdges)
{
    // Edges are rounded, not the width: 8.2 + 430.6 = 438.8 gives a right edge of 439, so the
    // width is 439 − 8 = 431; 9.5 + 428 = 437.5 rounds to 438 and 9.5 to 10, keeping 428.
    EXPECT_EQ(PixelRect({9.5f, 8, 428, 321}), QRect(10, 8, 428, 321));
    EXPECT_EQ(PixelRect({7.5f, 8, 432, 324}), QRect(8, 8, 432, 324));
    EXPECT_EQ(PixelRect({8.2f, 8, 430.6f, 323}), QRect(8, 8, 431, 323));
}

TEST(LayoutTrace, NumbersAreSpelledOutWithoutExponentOrTrailingZeros)
{
    // A non-negative number gets a leading space and a negative one its minus there; every number
    // ends with a space. −0 prints as 0, and neither large nor tiny values use an exponent.
    // 430.666656 and 123456789 both come out at seven significant digits.
    const struct { float value; const char* text; } cases[] = {
        {9.5f, " 9.5 "},         {428, " 428 "},           {-3, "-3 "},
        {0, " 0 "},              {-0.0f, " 0 "},           {0.1f, " 0.1 "},
        {-7.25f, "-7.25 "},      {430.666656f, " 430.6667 "}, {10000000, " 10000000 "},
        {123456789.0f, " 123456800 "}, {0.00001f, " 0.00001 "}, {1000.5f, " 1000.5 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TraceNumber(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(LayoutTrace, OnePassIsFourCrLfLines)
{
    // Left, top, width and height, each on its own CRLF-ended line.
    EXPECT_EQ(TraceLines({9.5f, 8, 428, 321}).toLatin1(), QByteArray(" 9.5 \r\n 8 \r\n 428 \r\n 321 \r\n"));
    EXPECT_EQ(TraceLines({-3, 8, 0.5f, 1}).toLatin1(), QByteArray("-3 \r\n 8 \r\n 0.5 \r\n 1 \r\n"));
}

TEST(LayoutTrace, TheSystemsDecimalSeparatorIsUsed)
{
    // The given separator stands in for the point; whole numbers have none to replace.
    EXPECT_EQ(TraceNumber(9.5f, QStringLiteral(",")), " 9,5 ");
    EXPECT_EQ(TraceNumber(-0.25f, QStringLiteral(",")), "-0,25 ");
    EXPECT_EQ(TraceNumber(428, QStringLiteral(",")), " 428 ");
    EXPECT_EQ(TraceLines({7.5f, 8, 432, 324}, QStringLiteral(",")).toLatin1(),
              QByteArray(" 7,5 \r\n 8 \r\n 432 \r\n 324 \r\n"));
}

TEST(LayoutTrace, PassesAreAppendedToTheFile)
{
    test::TempFolder folder;
    ASSERT_FALSE(folder.exists("logerror.txt"));
    // The first call creates the file, the second appends after it.
    EXPECT_TRUE(AppendLayoutTrace(folder.file("logerror.txt"), {9.5f, 8, 428, 321}));
    EXPECT_TRUE(AppendLayoutTrace(folder.file("logerror.txt"), {7.5f, 8, 432, 324}));
    EXPECT_EQ(folder.read("logerror.txt"),
              QByteArray(" 9.5 \r\n 8 \r\n 428 \r\n 321 \r\n 7.5 \r\n 8 \r\n 432 \r\n 324 \r\n"));

    // Whatever was there stays.
    test::TempFolder kept;
    // The earlier line stays at the front, and the record follows it.
    kept.write("logerror.txt", "earlier\r\n");
    EXPECT_TRUE(AppendLayoutTrace(kept.file("logerror.txt"), {286, 8, 428, 321}));
    EXPECT_EQ(kept.read("logerror.txt"), QByteArray("earlier\r\n 286 \r\n 8 \r\n 428 \r\n 321 \r\n"));
}

TEST(LayoutTrace, AFullDiskDropsTheWholeRecordNeverAPart)
{
    test::TempFolder folder;
    const QByteArray first = " 9.5 \r\n 8 \r\n 428 \r\n 321 \r\n";
    ASSERT_TRUE(AppendLayoutTrace(folder.file("logerror.txt"), {9.5f, 8, 428, 321}));
    {
        // Room for half of the next record only.
        test::FileSizeLimit limit(first.size() + 12);
        // The 12 bytes of room fit part of this 26-byte record; the call fails and the file still
        // holds only the first record, not a torn fragment.
        EXPECT_FALSE(AppendLayoutTrace(folder.file("logerror.txt"), {7.5f, 8, 432, 324}));
    }
    EXPECT_EQ(folder.read("logerror.txt"), first);
    // The next pass starts a record of its own.
    ASSERT_TRUE(AppendLayoutTrace(folder.file("logerror.txt"), {7.5f, 8, 432, 324}));
    EXPECT_EQ(folder.read("logerror.txt"), first + " 7.5 \r\n 8 \r\n 432 \r\n 324 \r\n");
}

TEST(LayoutTrace, AnUnwritableFolderIsReportedNotThrown)
{
    test::TempFolder folder;
    folder.write("notAFolder", "x");  // a file where the folder should be
    // A file in place of the folder and a missing folder chain both give false rather than an
    // exception, and the file in the way keeps its content.
    EXPECT_FALSE(AppendLayoutTrace(folder.file("notAFolder/logerror.txt"), {9.5f, 8, 428, 321}));
    EXPECT_FALSE(AppendLayoutTrace(folder.file("missing/deeper/logerror.txt"), {9.5f, 8, 428, 321}));
    EXPECT_EQ(folder.read("notAFolder"), QByteArray("x"));
}

namespace {

// A window whose resizing raises its resize handling at once, as the
// desktop does on the main window: setting the outer size runs a nested pass.
class FakeWindow : public LayoutHost {
public:
    FakeWindow(float w, float h, QString folder) : folder_(std::move(folder)) { in = InputFor(w, h); }

    LayoutInput in;
    // When true, setting an outer size runs a whole pass inside the running one, as the desktop's
    // resize handling does; when false, the size only changes.
    bool nestedResize = true;
    std::vector<LayoutRects> applied;
    QStringList resizes;

    // Every pass, nested or outer, writes its trace to the same logerror.txt.
    void Resize() { RunLayoutPass(*this, folder_ + QStringLiteral("/logerror.txt")); }

    LayoutInput ReadLayoutInput() const override { return in; }
    void SetOuterWidthTwips(float twips) override
    {
        resizes << QStringLiteral("width %1").arg(twips);
        in.outerWidthTwips = twips;
        // The reverse of InputFor: 6825 / 15 = 455 outer pixels give a 447-pixel client.
        in.clientWidth = twips / in.twipsPerPixel - 2 * kBorder;
        if (nestedResize)
            Resize();
    }
    void SetOuterHeightTwips(float twips) override
    {
        resizes << QStringLiteral("height %1").arg(twips);
        in.outerHeightTwips = twips;
        // 8235 / 15 = 549 outer pixels give a 498-pixel client.
        in.clientHeight = twips / in.twipsPerPixel - kFrameHeight;
        if (nestedResize)
            Resize();
    }
    void ApplyLayout(const LayoutRects& rects) override
    {
        applied.push_back(rects);
        // The next pass reads these as its current rects.
        in.current = rects;
    }

private:
    QString folder_;
};

} // namespace

TEST(LayoutPass, AWindowDraggedTooSmallSnapsBackWithOneTraceGroupPerPass)
{
    struct Case { float w, h; int passes; QStringList resizes; };
    // 292 wide is 300 × 15 = 4500 outer twips, below 6825, so the width is set, and that runs one
    // nested pass; fixing both axes nests two. The outer pass makes the third.
    const std::vector<Case> cases = {
        {300 - 2 * kBorder, 300 - kFrameHeight, 3, {"width 6825", "height 8235"}}, // both: two nested passes
        {300 - 2 * kBorder, 600, 2, {"width 6825"}},
        {700, 300 - kFrameHeight, 2, {"height 8235"}},
        {700, 600, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        test::TempFolder folder;
        FakeWindow window(c.w, c.h, folder.path());
        window.Resize();

        EXPECT_EQ(window.resizes, c.resizes);
        ASSERT_EQ(int(window.applied.size()), c.passes);
        const QList<QByteArray> lines = TraceLinesIn(folder);
        ASSERT_EQ(lines.size(), 4 * c.passes);
        // Every pass, nested or not, lays out the corrected size.
        const LayoutRects expected = ComputeLayout(window.in).rects;
        const QByteArray group = TraceLines(expected.stage).toLatin1();
        for (const LayoutRects& rects : window.applied)
            EXPECT_EQ(rects.stage, expected.stage);
        // One identical four-line group per pass, so the file grows by exactly one group per
        // applied layout.
        EXPECT_EQ(folder.read("logerror.txt"), group.repeated(c.passes));
        EXPECT_GE(window.in.outerWidthTwips, kMinOuterWidthTwips);
        EXPECT_GE(window.in.outerHeightTwips, kMinOuterHeightTwips);
    }
}

TEST(LayoutPass, AResizeThatArrivesLaterStillLaysOutTheSizeReadAfterwards)
{
    test::TempFolder folder;
    FakeWindow window(292, 249, folder.path());
    window.nestedResize = false;
    // Both axes start below the minimum. With no nested pass, the single pass must read the size
    // again after correcting it; its tool-tip line spans the new 447-pixel client.
    window.Resize();
    ASSERT_EQ(window.applied.size(), 1u);
    EXPECT_EQ(window.in.clientWidth, 455 - 2 * kBorder);
    EXPECT_EQ(window.in.clientHeight, 549 - kFrameHeight);
    EXPECT_EQ(window.applied[0].toolTips.Width, 455 - 2 * kBorder);
    EXPECT_EQ(TraceLinesIn(folder).size(), 4);
}

TEST(LayoutPass, AMinimisedWindowMovesNothingAndWritesNoTrace)
{
    test::TempFolder folder;
    FakeWindow window(100, 100, folder.path());
    window.in.minimised = true;
    // Minimised: nothing is applied, nothing resized, and no trace file is created.
    window.Resize();
    EXPECT_TRUE(window.applied.empty());
    EXPECT_TRUE(window.resizes.isEmpty());
    EXPECT_FALSE(folder.exists("logerror.txt"));
}
