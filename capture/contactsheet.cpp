/*
 * Builds a contact sheet in three passes. It picks the tile frames, either evenly by number or
 * from a title scan's shot or chapter choices, then optionally finds the title's picture area
 * once. It then seeks to and decodes each tile before painting the header, tiles and labels onto
 * one RGB32 image. One FrameReader serves every step. Errors and cancellation return early with a
 * null image; unreadable tiles do not stop the sheet.
 */
#include "capture/contactsheet.h"

#include "disc/timecode.h"
#include "disc/titlescan.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace framelift {

namespace {

// Layout in pixels: the outer margin, the gap between tiles, the label strip under each tile, and
// the header band on top.
constexpr int kMargin = 12;
constexpr int kGap = 8;
constexpr int kLabelHeight = 22;
constexpr int kHeaderHeight = 60;
const QColor kPaper(24, 24, 24);
const QColor kInk(235, 235, 235);
const QColor kDim(160, 160, 160);
const QColor kEmptyTile(48, 48, 48);

// At most n of the frames, spread evenly over them.
std::vector<qint64> SpreadOver(const std::vector<qint64>& frames, size_t n)
{
    // Keeps all frames when there are n or fewer; otherwise takes the middle of each of n equal
    // slices, e.g. 10 frames and n = 4 take indices 1, 3, 6 and 8.
    if (frames.size() <= n)
        return frames;
    std::vector<qint64> picked;
    for (size_t i = 0; i < n; ++i)
        picked.push_back(frames[(2 * i + 1) * frames.size() / (2 * n)]);
    return picked;
}

QString LengthText(qint64 frames, FrameRate rate)
{
    const qint64 ms = MsOfFrame(frames, rate);
    const qint64 s = ms / 1000;
    // Hours are not wrapped, and the width of 2 is only a minimum; e.g. 3725 s gives 01:02:05.
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

std::vector<qint64> EvenFrames(qint64 frameCount, int n)
{
    std::vector<qint64> frames;
    if (frameCount <= 0 || n <= 0)
        return frames;
    // Never more tiles than frames: 1000 frames and n = 4 give 125, 375, 625, 875, while 3 frames
    // and n = 20 give 0, 1, 2.
    const qint64 count = std::min<qint64>(n, frameCount);
    for (qint64 i = 0; i < count; ++i)
        frames.push_back((2 * i + 1) * frameCount / (2 * count));
    return frames;
}

SheetResult MakeContactSheet(const SheetPlan& plan, const std::atomic<bool>* cancel,
                             const std::function<void(int read, int total)>& progress)
{
    SheetResult result;
    FrameReader reader;
    ReaderOptions options = plan.reader;
    options.displaySize = true;
    reader.SetOptions(options);
    // A failed open or title selection returns with a null image, so ok() is false; noSuchTitle
    // separates a missing title from other disc errors.
    if (!reader.Open(plan.disc) || !reader.SelectTitle(plan.title)) {
        result.noSuchTitle = reader.Error() == DiscError::NoSuchTitle;
        result.error = reader.Error();
        result.detail = reader.ErrorDetail();
        return result;
    }
    const TitleInfo title = *reader.Title();
    result.titleFrames = title.frameCount;
    const int columns = std::max(1, plan.columns);

    // Which frames: even ones by number alone, shots and chapters from a scan.
    std::vector<qint64> frames;
    int rows = std::max(1, plan.rows);
    if (plan.per == SheetTiles::Even) {
        frames = EvenFrames(title.frameCount, columns * rows);
    } else {
        const TitleScan scan = ScanTitle(reader, cancel);
        if (!scan.ok()) {
            result.cancelled = scan.cancelled;
            result.error = scan.error;
            result.detail = scan.detail;
            return result;
        }
        const StillsPer per = plan.per == SheetTiles::Shot ? StillsPer::Shot : StillsPer::Chapter;
        for (const StillChoice& c : ChooseStills(scan.frames, per, title)) {
            // Choices without a frame are dropped, so there can be fewer tiles than shots or
            // chapters.
            if (c.frame)
                frames.push_back(*c.frame);
        }
        // With fixed rows, surplus frames are thinned by SpreadOver; otherwise the rows grow to
        // fit, e.g. 10 frames in 4 columns give (10 + 3) / 4 = 3 rows, and no frames still give 1
        // row.
        if (plan.fixedRows)
            frames = SpreadOver(frames, size_t(columns) * size_t(rows));
        else
            rows = std::max<int>(1, int((frames.size() + size_t(columns) - 1) / size_t(columns)));
    }
    result.frames = frames;

    // The bars of the whole title, so every tile shows the same part; then
    // the pictures at the coded size, which the crop is in.
    const QSize display = title.displaySize.isValid() ? title.displaySize : QSize(768, 576);
    // Falls back to 768×576 when the title reports no display size; shown changes only when
    // cropping finds an area.
    QSize shown = display;
    QRect area;
    if (plan.crop == CropMode::Auto && title.codedSize.isValid()) {
        options.displaySize = false;
        reader.SetOptions(options);
        area = FindPictureArea(reader);
        if (!area.isNull()) {
            // The area is scaled from coded to display size, e.g. a 720×432 area of a 720×576
            // coded picture shown at 768×576 becomes 768×432.
            shown = QSize(std::max(1, int(std::lround(double(area.width()) * display.width() / title.codedSize.width()))),
                          std::max(1, int(std::lround(double(area.height()) * display.height()
                                                      / title.codedSize.height()))));
        }
    }

    // The tiles, each read exactly by a seek.
    const int tileW = std::max(32, plan.tileWidth);
    // A 320-wide tile of a 768×432 picture is 180 high; widths below 32 are raised to 32.
    const int tileH = std::max(1, int(std::lround(double(tileW) * shown.height() / shown.width())));
    std::vector<QImage> tiles;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Checked before each seek, so a cancel takes effect within one tile and leaves no image.
        if (cancel && *cancel) {
            result.cancelled = true;
            return result;
        }
        std::optional<DecodedFrame> frame;
        if (reader.Seek(frames[i]))
            frame = reader.Read();
        // Only a reader error aborts the sheet; a seek that fails without one just leaves the
        // frame empty and the tile dark.
        if (reader.Error() != DiscError::None) {
            result.error = reader.Error();
            result.detail = reader.ErrorDetail();
            return result;
        }
        if (frame && !area.isNull())
            *frame = CropFrame(*frame, area);
        // A frame whose number differs from the one sought, or that has no image, counts as unread
        // rather than showing a neighbouring picture.
        if (frame && frame->info.frame == frames[i] && frame->image) {
            tiles.push_back(frame->image->scaled(tileW, tileH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        } else {
            tiles.push_back(QImage());
            result.unread.push_back(frames[i]);
        }
        if (progress)
            progress(int(i + 1), int(frames.size()));
    }

    // The sheet.
    const int width = 2 * kMargin + columns * tileW + (columns - 1) * kGap;
    // With 4 columns, 5 rows and 320×240 tiles, the sheet is 1328×1426.
    const int height = kMargin + kHeaderHeight + rows * (tileH + kLabelHeight) + (rows - 1) * kGap + kMargin;
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(kPaper);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont big = p.font();
    big.setPixelSize(22);
    big.setBold(true);
    QFont small = p.font();
    small.setPixelSize(14);
    const QString label = plan.discLabel.isEmpty() ? QStringLiteral("(no label)") : plan.discLabel;
    p.setPen(kInk);
    p.setFont(big);
    p.drawText(QRect(kMargin, kMargin, width - 2 * kMargin, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1  \u2013  title %2").arg(label).arg(title.number));
    p.setFont(small);
    p.setPen(kDim);
    p.drawText(QRect(kMargin, kMargin + 32, width - 2 * kMargin, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("length %1 (%2 frames at %3 fps)   picture %4\u00d7%5")
                   .arg(LengthText(title.frameCount, title.rate))
                   .arg(title.frameCount)
                   .arg(title.rate.perSecond(), 0, 'g', 4)
                   .arg(display.width())
                   .arg(display.height()));
    QStringList listed;
    for (size_t i = 0; i < frames.size(); ++i) {
        const int col = int(i) % columns, row = int(i) / columns;
        const int x = kMargin + col * (tileW + kGap);
        const int y = kMargin + kHeaderHeight + row * (tileH + kLabelHeight + kGap);
        if (tiles[i].isNull())
            p.fillRect(QRect(x, y, tileW, tileH), kEmptyTile);
        else
            p.drawImage(QPoint(x, y), tiles[i]);
        p.setPen(kInk);
        p.drawText(QRect(x, y + tileH, tileW, kLabelHeight), Qt::AlignCenter,
                   FormatTimecode(frames[i], title.rate) + (tiles[i].isNull() ? QStringLiteral("  (unreadable)") : QString()));
        listed << (tiles[i].isNull() ? QStringLiteral("-") : QString::number(frames[i]));
    }
    p.end();

    // Only the title is set in the frame info; the area passes on the crop when one was found.
    FrameInfo info;
    info.title = title.number;
    result.metadata = BuildMetadata(info, plan.discLabel, area);
    result.metadata.append({QStringLiteral("Framelift Frames"), listed.join(u' ')});
    result.image = std::move(sheet);
    return result;
}

} // namespace framelift
