#include "app/layoutpass.h"

#include "system/ownfile.h"
#include "system/twips.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace framelift {

LayoutRects DesignLayout::Rects()
{
    LayoutRects d;
    d.stage = {8, 8, 432, 324};
    d.logoHide = {8, 8, 432, 324};
    d.movieProgress = {8, 330, 432, 17};
    d.mediaActionsTitle = {8, 347, 432, 17};
    d.timeElapsed = {190, 348, 249, 16};
    d.controlFrame = {8, 364, 432, 49};
    d.editTitle = {8, 413, 432, 17};
    d.toolsFrame = {8, 430, 432, 38};
    d.toolTips = {0, 472, 97, 17};
    d.muteStatus = {240, 0, 41, 49};
    d.volumeSlider = {280, 14, 143, 19};
    return d;
}

RecordedDistances RecordBottomDistances(float clientHeight, const LayoutRects& current)
{
    // Taken as (H - 7) - Top; the pass undoes it with H - R - 7, so only
    // the distance to the bottom edge survives.
    const float base = clientHeight - 7.0f;
    RecordedDistances r;
    r.toolsFrame = base - current.toolsFrame.Top;
    r.editTitle = base - current.editTitle.Top;
    r.controlFrame = base - current.controlFrame.Top;
    r.mediaActionsTitle = base - current.mediaActionsTitle.Top;
    r.timeElapsed = base - current.timeElapsed.Top;
    r.movieProgress = base - current.movieProgress.Top;
    return r;
}

QSize MinimumOuterPixels(float twipsPerPixel)
{
    return QSize(PixelsHolding(kMinOuterWidthTwips, twipsPerPixel), PixelsHolding(kMinOuterHeightTwips, twipsPerPixel));
}

LayoutResult ComputeLayout(const LayoutInput& in)
{
    LayoutResult result;
    result.rects = in.current;
    if (in.minimised) {
        result.minimised = true;
        return result;
    }
    result.needsMinWidth = in.outerWidthTwips < kMinOuterWidthTwips;
    result.needsMinHeight = in.outerHeightTwips < kMinOuterHeightTwips;

    const float W = in.clientWidth;
    const float H = in.clientHeight;
    const RecordedDistances& R = in.recorded;
    LayoutRects& x = result.rects;

    x.toolsFrame.Top = H - R.toolsFrame - 7.0f;
    x.editTitle.Top = H - R.editTitle - 7.0f;
    x.controlFrame.Top = H - R.controlFrame - 7.0f;
    x.mediaActionsTitle.Top = H - R.mediaActionsTitle - 7.0f;
    x.timeElapsed.Top = H - R.timeElapsed - 7.0f;
    x.movieProgress.Top = H - R.movieProgress - 7.0f;

    x.toolsFrame.Width = W - 15.0f;
    x.controlFrame.Width = W - 15.0f;
    x.editTitle.Width = W - 15.0f;

    // The slider is placed from the outer width, which includes both window
    // borders, so its gap to the strip's right end follows the border width
    // (16 pixels with 4-pixel borders). Worked in twips like the strip's
    // own scale, then handed back in pixels.
    const float tpp = in.twipsPerPixel;
    const float sliderWidthTwips = PixelsAsTwips(x.volumeSlider.Width, tpp);
    const float margin = PixelsAsTwips(39.0f, tpp);
    const float sliderLeftTwips = in.outerWidthTwips - sliderWidthTwips - margin;
    const float muteLeftTwips = in.outerWidthTwips - PixelsAsTwips(x.muteStatus.Width, tpp) - sliderWidthTwips - margin;
    x.volumeSlider.Left = TwipsAsPixels(sliderLeftTwips, tpp);
    x.muteStatus.Left = TwipsAsPixels(muteLeftTwips, tpp);

    x.timeElapsed.Left = W - 256.0f;

    x.mediaActionsTitle.Width = W - 15.0f;
    x.movieProgress.Width = W - 15.0f;

    LayoutRect& s = x.stage;
    s.Width = x.movieProgress.Width;
    s.Height = s.Width * 3.0f / 4.0f;
    const float stageBottom = s.Top + s.Height;
    // Equality shrinks too, so a fitted player always ends one pixel above
    // the progress bar.
    if (x.movieProgress.Top <= stageBottom) {
        s.Height = x.movieProgress.Top - s.Top - 1.0f;
        s.Width = s.Height * 4.0f / 3.0f;
    }
    s.Left = (W - s.Width) / 2.0f;

    x.logoHide = s;

    x.toolTips.Top = x.toolsFrame.Top + x.toolsFrame.Height;
    x.toolTips.Width = W;
    x.toolTips.Height = H - x.toolTips.Top;
    return result;
}

QString TraceNumber(float value, const QString& decimalPoint)
{
    const double v = value;
    if (v == 0.0) // -0 too
        return QStringLiteral(" 0 ");
    const bool negative = v < 0.0;
    char buf[64];
    // Seven significant digits, as much as a float holds, then spelled out
    // without an exponent.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 6);
    const std::string sci(buf, ec == std::errc() ? end : buf);
    const auto e = sci.find('e');
    if (e == std::string::npos) // infinity or NaN: nothing to spell out
        return QStringLiteral(" %1 ").arg(value);

    std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
    const int exponent = std::atoi(sci.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text;
    if (exponent < 0) {
        text = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else {
        const size_t integerDigits = size_t(exponent) + 1;
        if (digits.size() <= integerDigits)
            text = digits + std::string(integerDigits - digits.size(), '0');
        else
            text = digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
    }
    return QString::fromLatin1(negative ? "-" : " ") + QString::fromStdString(text).replace(u'.', decimalPoint)
        + QLatin1Char(' ');
}

QString TraceLines(const LayoutRect& stage, const QString& decimalPoint)
{
    const QString crlf = QStringLiteral("\r\n");
    return TraceNumber(stage.Left, decimalPoint) + crlf + TraceNumber(stage.Top, decimalPoint) + crlf
        + TraceNumber(stage.Width, decimalPoint) + crlf + TraceNumber(stage.Height, decimalPoint) + crlf;
}

bool AppendLayoutTrace(const QString& traceFile, const LayoutRect& stage)
{
    // The four lines in one write: a full disk drops the whole record or nothing.
    return AppendOwnFile(traceFile, TraceLines(stage, QLocale::system().decimalPoint()).toUtf8());
}

QRect PixelRect(const LayoutRect& r)
{
    const int left = int(std::lround(r.Left));
    const int top = int(std::lround(r.Top));
    const int right = int(std::lround(r.Left + r.Width));
    const int bottom = int(std::lround(r.Top + r.Height));
    return QRect(left, top, right - left, bottom - top);
}

void RunLayoutPass(LayoutHost& host, const QString& traceFile)
{
    LayoutResult result = ComputeLayout(host.ReadLayoutInput());
    if (result.minimised)
        return;
    // The window is corrected after the fact; the resize may run a whole
    // nested pass, and this pass then carries on with the corrected size.
    if (result.needsMinWidth) {
        host.SetOuterWidthTwips(kMinOuterWidthTwips);
        result = ComputeLayout(host.ReadLayoutInput());
    }
    if (result.needsMinHeight) {
        host.SetOuterHeightTwips(kMinOuterHeightTwips);
        result = ComputeLayout(host.ReadLayoutInput());
    }
    if (result.minimised)
        return;
    host.ApplyLayout(result.rects);
    // The trace does not feed back into the layout, so a failed write is
    // only lost trace text.
    AppendLayoutTrace(traceFile, result.rects.stage);
}

} // namespace framelift
