/*
 * Holds the four subtitle boxes the subtitle disc paints and checks a captured picture against
 * them: at each box's middle and near its corners the picture must show the box colour during its
 * frames, when burnt, and the grey background otherwise.
 */
#include "subtitledisc.h"

#include <QStringList>

#include <cstdlib>

namespace framelift::test {

namespace {

struct Box {
    int x, y, w, h; // coded pixels
    QRgb colour;
    qint64 first, last; // frames shown
};

// The boxes of make-subtitle-disc.
constexpr Box kBoxes[] = {
    {96, 440, 96, 48, qRgb(255, 0, 0), 25, 49},
    {304, 440, 96, 48, qRgb(0, 255, 0), 25, 49},
    {512, 440, 96, 48, qRgb(0, 0, 255), 25, 49},
    {260, 508, 200, 48, qRgb(255, 255, 255), 75, 87},
};
constexpr QRgb kGrey = qRgb(128, 128, 128);
// The palette goes through YCrCb on the disc and the picture through the
// MPEG-2 encoder: colours come back within a few levels.
constexpr int kTolerance = 24;

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= kTolerance && std::abs(qGreen(a) - qGreen(b)) <= kTolerance
        && std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

QString Rgb(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

// The ranges are inclusive: frames 25 to 49 and 75 to 87 give true, so frame 50 is false and 75
// true.
bool SubtitleShownAt(qint64 frame)
{
    for (const Box& b : kBoxes)
        if (frame >= b.first && frame <= b.last)
            return true;
    return false;
}

QString CheckSubtitleBoxes(const QImage& image, qint64 frame, bool burnt)
{
    if (image.height() != 576 || (image.width() != 720 && image.width() != 768))
        return QStringLiteral("frame %1: a %2x%3 picture").arg(frame).arg(image.width()).arg(image.height());
    // Box positions are in 720-wide coded pixels and only x is scaled, since both sizes are 576
    // high: at 768 the red box's middle x 144 is read at 153.
    const double sx = image.width() / 720.0;
    QStringList wrong;
    for (const Box& b : kBoxes) {
        // With burnt false every box is expected grey, whatever the frame.
        const bool shown = burnt && frame >= b.first && frame <= b.last;
        const QRgb want = shown ? b.colour : kGrey;
        // The box's middle and points well inside its corners.
        const int inset = 8;
        // Nine samples per box: the three xs by the three ys.
        const int xs[] = {b.x + b.w / 2, b.x + inset, b.x + b.w - inset};
        const int ys[] = {b.y + b.h / 2, b.y + inset, b.y + b.h - inset};
        for (const int x : xs) {
            for (const int y : ys) {
                const QRgb got = image.pixel(int(x * sx), y);
                if (!Near(got, want))
                    wrong << QStringLiteral("%1 at (%2,%3) instead of %4 %5")
                                 .arg(Rgb(got))
                                 .arg(x)
                                 .arg(y)
                                 .arg(shown ? QStringLiteral("the box's") : QStringLiteral("the grey"))
                                 .arg(Rgb(want));
            }
        }
        // Just outside the box: the grey picture.
        if (shown) {
            // Six pixels left of a shown box, at its middle height, must be grey, so a box drawn
            // too wide fails.
            const QRgb left = image.pixel(int((b.x - 6) * sx), b.y + b.h / 2);
            if (!Near(left, kGrey))
                wrong << QStringLiteral("%1 left of the box at x %2").arg(Rgb(left)).arg(b.x);
        }
    }
    return wrong.isEmpty() ? QString() : QStringLiteral("frame %1: %2").arg(frame).arg(wrong.join(QStringLiteral("; ")));
}

} // namespace framelift::test
