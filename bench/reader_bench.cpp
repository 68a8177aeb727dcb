// The frame-exact reader on the 20 s PAL test disc (movie.iso, 500 frames):
// opening time, decoding speed without images, with square-pixel RGB
// images, with yadif deinterlacing, and the latency of exact seeks (seek
// and read the frame as an image) over 200 random frames. One core: the
// reader runs on the thread that calls it.
//
//   reader_bench [disc] [title]
#include "benchfigures.h"
#include "disc/framereader.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace framelift;

using framelift::figures::Percentile;

namespace {


bool OpenTitle(FrameReader& reader, const QString& disc, int title)
{
    if (!reader.Open(disc) || !reader.SelectTitle(title)) {
        std::printf("cannot read %s title %d: %s\n", qPrintable(disc), title, qPrintable(reader.ErrorDetail()));
        return false;
    }
    return true;
}

// Frames a second over the whole title, best of a few passes (the first
// pass also warms the page cache).
double FramesPerSecond(const QString& disc, int title, const ReaderOptions& options, bool images, qint64* frames)
{
    FrameReader reader;
    reader.SetOptions(options);
    if (!OpenTitle(reader, disc, title))
        return 0;
    double best = 0;
    for (int pass = 0; pass < 4; ++pass) {
        reader.Seek(0);
        QElapsedTimer clock;
        clock.start();
        qint64 n = 0;
        if (images) {
            while (reader.Read())
                ++n;
        } else {
            while (reader.Skip())
                ++n;
        }
        *frames = n;
        best = std::max(best, double(n) * 1e9 / double(std::max<qint64>(1, clock.nsecsElapsed())));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString disc = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso");
    const int title = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    std::printf("frame-exact reader on %s, title %d\n", qPrintable(disc), title);

    // Opening: the disc's structure, the title's cells made exact, the
    // scrambling probe and the first run set up.
    std::vector<double> opens;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer clock;
        clock.start();
        FrameReader reader;
        if (!OpenTitle(reader, disc, title))
            return 1;
        opens.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("open + select title:          median %.2f ms, first %.2f ms\n", Percentile(opens, 0.5), opens.front());

    qint64 frames = 0;
    const double decode = FramesPerSecond(disc, title, {DeinterlaceMode::Off, false, 1}, false, &frames);
    const double rate = 25.0;
    std::printf("decode only:                  %.0f frames/s (%.0fx real time), %lld frames\n", decode,
                decode / rate, frames);
    const double coded = FramesPerSecond(disc, title, {DeinterlaceMode::Off, false, 1}, true, &frames);
    std::printf("decode + RGB at coded size:   %.0f frames/s\n", coded);
    const double square = FramesPerSecond(disc, title, {DeinterlaceMode::Off, true, 1}, true, &frames);
    std::printf("decode + square-pixel RGB:    %.0f frames/s (%.0fx real time)\n", square, square / rate);
    const double yadif = FramesPerSecond(disc, title, {DeinterlaceMode::Yadif, true, 1}, true, &frames);
    std::printf("decode + yadif + square RGB:  %.0f frames/s\n", yadif);

    // Exact seeks: seek, then read the frame as a square-pixel image, as a
    // step back past the history or a Go To does.
    for (const DeinterlaceMode mode : {DeinterlaceMode::Off, DeinterlaceMode::Yadif}) {
        FrameReader reader;
        reader.SetOptions({mode, true, 1});
        if (!OpenTitle(reader, disc, title))
            return 1;
        const qint64 count = reader.Title()->frameCount;
        QRandomGenerator rng(2024);
        std::vector<double> latencies;
        int wrong = 0;
        for (int i = 0; i < 200; ++i) {
            const qint64 target = qint64(rng.bounded(int(count)));
            QElapsedTimer clock;
            clock.start();
            reader.Seek(target);
            const std::optional<DecodedFrame> f = reader.Read();
            latencies.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (!f || f->info.frame != target)
                ++wrong;
        }
        std::printf("seek + image (%s), 200 random: median %.2f ms, 95th percentile %.2f ms, max %.2f ms, %d wrong\n",
                    qPrintable(DeinterlaceName(mode)), Percentile(latencies, 0.5), Percentile(latencies, 0.95),
                    *std::max_element(latencies.begin(), latencies.end()), wrong);
    }
    return 0;
}
