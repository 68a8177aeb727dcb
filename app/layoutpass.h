#pragma once
// The main window's layout pass as plain computation.
//
// Every time the window's size changes, the player area takes the largest
// 4:3 rectangle above the progress bar, centred; the progress bar, the two
// headings, the time label and the two button strips keep their distance
// from the bottom edge; the volume slider and the mute button stay at the
// right end of their strip; the tool-tip line fills the bottom. Each pass
// appends the player's rectangle to the trace file logerror.txt.
//
// Units: rectangles of controls placed on the window are client pixels;
// volumeSlider and muteStatus are pixels relative to controlFrame. The
// window's outer size (frame, caption and menu bar included) is in twips,
// 1/1440 inch (15 twips per pixel at 96 dpi). All arithmetic is single
// precision, so fractional positions such as Left 9.5 come out of the pass
// unrounded; PixelRect() rounds them for widgets.
//
// The main window only measures, moves widgets and resizes itself: it
// implements LayoutHost and calls RunLayoutPass() from its resize handling.
#include <QRect>
#include <QSize>
#include <QString>

namespace framelift {

struct LayoutRect {
    float Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// The controls the pass places.
struct LayoutRects {
    LayoutRect stage, logoHide, movieProgress, mediaActionsTitle, timeElapsed, controlFrame, editTitle,
        toolsFrame, toolTips;
    LayoutRect muteStatus, volumeSlider; // inside controlFrame
};

// The window as designed, so the main window builds its widgets from the
// same numbers the pass works with.
struct DesignLayout {
    static constexpr float clientWidth = 447, clientHeight = 495;
    // Rewind, play, pause, stop, fast forward: inside controlFrame, never moved.
    static constexpr LayoutRect transportButtons[5] = {
        {0, 0, 41, 49}, {40, 0, 41, 49}, {80, 0, 41, 49}, {120, 0, 41, 49}, {160, 0, 41, 49}};
    // Snapshot, continuous, timed, full screen: inside toolsFrame, never moved.
    static constexpr LayoutRect toolButtons[4] = {{0, 0, 49, 38}, {48, 0, 49, 38}, {96, 0, 49, 38}, {144, 0, 49, 38}};
    static LayoutRects Rects();
};

// Each bottom-anchored control's H - 7 - Top, taken once at start-up.
struct RecordedDistances {
    float toolsFrame = 0, editTitle = 0, controlFrame = 0, mediaActionsTitle = 0, timeElapsed = 0, movieProgress = 0;
};

// Recorded from the rectangles as they are at start-up (the design ones) and
// kept for the life of the window, so each control keeps its distance from
// the bottom edge whatever the window's size.
RecordedDistances RecordBottomDistances(float clientHeight, const LayoutRects& current);

// The smallest outer size the pass accepts.
inline constexpr float kMinOuterWidthTwips = 6825;
inline constexpr float kMinOuterHeightTwips = 8235;

// The same minimum in whole pixels (455 x 549 at 15 twips per pixel),
// rounded up so it never falls below the twips minimum. It is the outer size:
// subtract the frame before handing it to QWidget::setMinimumSize, which
// lets the desktop enforce it while the user drags.
QSize MinimumOuterPixels(float twipsPerPixel);

struct LayoutInput {
    bool minimised = false;
    float clientWidth = 0, clientHeight = 0;          // W and H, pixels
    float outerWidthTwips = 0, outerHeightTwips = 0;  // frame included
    float twipsPerPixel = 15;
    RecordedDistances recorded;
    // The current rectangles; the pass keeps what its rules do not change
    // (Left and Height of the anchored controls, stage Top, slider and
    // mute button sizes, toolsFrame Height).
    LayoutRects current;
};

struct LayoutResult {
    bool minimised = false;  // nothing to do: rects is a copy of current
    // The window is below the minimum outer size and must first be grown to
    // kMinOuterWidthTwips / kMinOuterHeightTwips (width first).
    bool needsMinWidth = false, needsMinHeight = false;
    LayoutRects rects;       // laid out for the input's size even when a minimum is missing
};

LayoutResult ComputeLayout(const LayoutInput& in);

// One number of the trace: a space (or "-" when negative), the decimal
// text with up to seven significant digits, no exponent and no trailing
// zeros, then a space: 9.5 -> " 9.5 " (" 9,5 " with a decimal comma), -3 -> "-3 ".
QString TraceNumber(float value, const QString& decimalPoint = QStringLiteral("."));

// The four lines of one pass: Left, Top, Width and Height of the stage,
// each ending in CR LF.
QString TraceLines(const LayoutRect& stage, const QString& decimalPoint = QStringLiteral("."));

// Appends TraceLines(stage) to traceFile (logerror.txt) in one write, in the
// system's number format, creating the file when missing. Never throws; false
// when the file could not be written (nothing of the record is left then),
// which leaves the layout itself untouched.
bool AppendLayoutTrace(const QString& traceFile, const LayoutRect& stage);

// Rounds a rectangle's edges to whole pixels, so stage and logoHide land on
// the same pixels and adjacent edges stay adjacent.
QRect PixelRect(const LayoutRect& r);

// What a pass needs from the window.
class LayoutHost {
public:
    virtual ~LayoutHost() = default;
    // The window's sizes and rectangles as they are now.
    virtual LayoutInput ReadLayoutInput() const = 0;
    // Resize the window's outer size. The resulting resize may run a nested
    // pass before this returns, or later; either way the pass reads the
    // sizes again afterwards.
    virtual void SetOuterWidthTwips(float twips) = 0;
    virtual void SetOuterHeightTwips(float twips) = 0;
    // Move the widgets.
    virtual void ApplyLayout(const LayoutRects& rects) = 0;
};

// One layout pass: skip while minimised, grow the window to the minimum
// width and then height (each a possible nested pass), lay out for the size
// read afresh, apply it and append the stage to traceFile (logerror.txt).
void RunLayoutPass(LayoutHost& host, const QString& traceFile);

} // namespace framelift
