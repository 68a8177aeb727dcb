// Capture benchmark: what one image costs (square-pixel scaling and encoding
// a PAL frame, PNG with each filter and level, JPEG), how the ImageWriter
// holds up under continuous capture (100 submits a second), and how fast a
// stretch of the test disc's title is saved through the waiting submit with
// both cores encoding, next to ffmpeg doing the same on one thread:
//   ffmpeg -threads 1 -i VTS_01_1.VOB -vf scale=768:576 out%05d.png
// The frames of the stretch are decoded by ffmpeg beforehand, so the figures
// are the encoders' (decoding a DVD title runs at thousands of frames a second).
//
//   capture_bench [seconds] [VOB]     (default 5 s, the test disc's title)
#include "capture/imageencoder.h"
#include "capture/imagewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

using namespace framelift;
using Clock = std::chrono::steady_clock;

namespace {

// A frame with what video has: smooth gradients, hard edges, text and a
// little grain (grain is what makes PNG work hard). `seed` varies it.
QImage makeFrame(int seed, bool grain)
{
    // The frame is 720x576 RGB32, the same size and format decodeTitle produces, so painted and
    // decoded frames reach the encoders alike.
    QImage img(720, 576, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 720, 576);
    g.setColorAt(0, QColor(20 + seed % 40, 60, 120));
    g.setColorAt(1, QColor(220, 180 - seed % 50, 90));
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    // Twelve ellipses 55 px apart, their height following a sine of the index, so each seed moves
    // them and shifts their hues by 7 degrees.
    for (int i = 0; i < 12; ++i) {
        p.setBrush(QColor::fromHsv((i * 30 + seed * 7) % 360, 180, 200));
        p.drawEllipse(QPointF(60 + i * 55, 150 + 120 * std::sin(i + seed * 0.1)), 40, 60);
    }
    p.setPen(Qt::white);
    p.setFont(QFont("DejaVu Sans", 40));
    p.drawText(QRect(0, 420, 720, 120), Qt::AlignCenter, QString("Frame %1").arg(seed));
    p.end();
    // Without grain the painted frame is returned as it is, the easy case for PNG that the grain
    // case is compared with.
    if (!grain)
        return img;
    // Seeding the noise from seed makes each frame's grain the same from run to run, so the
    // figures of two runs compare.
    quint32 state = 12345u + quint32(seed);
    for (int y = 0; y < img.height(); ++y) {
        quint32* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // A linear congruential step; its top byte mod 7, less 3, gives noise from -3 to +3,
            // e.g. a top byte of 200 gives 200 % 7 = 4, so +1.
            state = state * 1664525u + 1013904223u;
            const int n = int((state >> 24) % 7) - 3;
            const QRgb c = line[x];
            // One offset goes to all three channels, clamped to 0..255, so grain changes
            // brightness, not hue, and never wraps round.
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img;
}

// CPU time of every thread of the process in milliseconds, not wall time.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// CPU time per run, all threads (Qt scales on its thread pool): the machine
// may be shared, and CPU time is what capture takes from the decoder.
double msPerRun(int runs, const std::function<void()>& f)
{
    // The warm-up run is outside the timing, so one-time costs such as first allocations are not
    // averaged in.
    f(); // warm up
    const double t0 = processCpuMs();
    for (int i = 0; i < runs; ++i)
        f();
    // The CPU ms of all runs over their count: 10 runs taking 50 ms give 5 ms a run.
    return (processCpuMs() - t0) / runs;
}

// Encodes with Qt's own PNG writer into memory at its default options, as the comparison for
// EncodePng.
QByteArray qtPng(const QImage& img)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(img);
    return out;
}

// Returns N of a "Field: N kB" line of /proc/self/status, or -1 when no line starts with field;
// rfind at 0 tests the prefix only.
long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// Stands in for libVLC decoding on the same machine: keeps one core busy.
class BusyCore {
public:
    // When off no thread starts, and the destructor's joinable check then skips the join.
    explicit BusyCore(bool on)
    {
        if (on)
            thread_ = std::thread([this] {
                // volatile keeps the compiler from removing the loop, so the core really stays
                // busy.
                volatile quint64 x = 0;
                while (!stop_)
                    x = x + 1;
            });
    }
    ~BusyCore()
    {
        // stop_ is atomic so the loop sees it; it must be set before the join, which would
        // otherwise wait for ever.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

ImageJob jobFor(std::shared_ptr<const QImage> frame, const QString& folder, ImageFormat format, qint64 number)
{
    FrameInfo info;
    info.title = 1;
    info.frame = number;
    info.chapter = 1;
    // Each job scales to 768x576 and carries title 1, chapter 1 and number as its frame.
    return ImageJob{{folder, "IMG_", format, "BENCH", info}, std::move(frame), QSize(768, 576)};
}

void sustained(const std::vector<std::shared_ptr<const QImage>>& frames, ImageFormat format, int workers, bool busy,
               int seconds)
{
    // Each run writes into a fresh temporary folder in the build folder, removed when dir leaves
    // scope.
    QTemporaryDir dir(QDir(FRAMELIFT_BINARY_DIR).filePath("capture-bench-XXXXXX"));
    BusyCore load(busy);
    double worstSubmitUs = 0;
    ImageWriter writer(8, workers);
    const int total = seconds * 100;
    const auto start = Clock::now();
    for (int i = 0; i < total; ++i) {
        // Sleeping until start + 10 ms × i keeps 100 submits a second without drift: a slow submit
        // shortens the next sleep instead of delaying every later one.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * i));
        // 100 captures a second of a 25 fps picture: each frame four times.
        const auto t0 = Clock::now();
        // i / 4 takes a new frame every fourth submit and wraps over the frames: with 25 frames,
        // submits 0 to 3 use frame 0 and submit 100 uses frame 0 again.
        writer.submit(jobFor(frames[size_t(i / 4) % frames.size()], dir.path(), format, i));
        // The longest single submit is kept, since that is how long the capturing thread is held
        // up.
        worstSubmitUs = std::max(worstSubmitUs, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    // Waiting for every queued job puts the encoding still pending after the last submit into the
    // elapsed time.
    writer.waitForDone(-1);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("  %-3s workers=%d %-9s written %4llu  dropped %4llu  failed %llu  (%.0f/s)  worst submit %.0f us\n",
                format == ImageFormat::Png ? "PNG" : "JPG", workers, busy ? "busy-core" : "idle",
                (unsigned long long)writer.written(), (unsigned long long)writer.dropped(),
                (unsigned long long)writer.failed(), writer.written() / elapsed, worstSubmitUs);
}

// The title's frames as ffmpeg decodes them (720x576 RGB32).
std::vector<std::shared_ptr<const QImage>> decodeTitle(const QString& vob, int count)
{
    std::vector<std::shared_ptr<const QImage>> frames;
    QProcess ff;
    // Raw bgra bytes on stdout match Format_RGB32 in memory on a little-endian machine, so frames
    // are copied without conversion.
    ff.start("ffmpeg", {"-v", "error", "-i", vob, "-frames:v", QString::number(count), "-f", "rawvideo", "-pix_fmt",
                        "bgra", "-"});
    const qint64 frameBytes = 720 * 576 * 4;
    QByteArray pending;
    // Reads until ffmpeg has been silent for 10 s with nothing buffered; a partial frame left in
    // pending at the end is dropped.
    while (ff.waitForReadyRead(10000) || ff.bytesAvailable() > 0) {
        pending += ff.readAll();
        while (pending.size() >= frameBytes) {
            QImage img(720, 576, QImage::Format_RGB32);
            // A 720-pixel RGB32 line is 2880 bytes with no padding, so one copy fills the whole
            // image.
            std::memcpy(img.bits(), pending.constData(), size_t(frameBytes));
            frames.push_back(std::make_shared<const QImage>(img));
            pending.remove(0, frameBytes);
        }
        if (ff.state() == QProcess::NotRunning && ff.bytesAvailable() == 0)
            break;
    }
    ff.waitForFinished();
    return frames;
}

// Saves the frames as a sequential job does: one reader thread, the waiting
// submit, both workers encoding. Frames per second.
double rangeSave(const std::vector<std::shared_ptr<const QImage>>& frames, ImageFormat format, long* peakKb)
{
    QTemporaryDir dir(QDir(FRAMELIFT_BINARY_DIR).filePath("capture-bench-XXXXXX"));
    // The same eight pending and two workers as a sequential job.
    ImageWriter writer(8, 2);
    QElapsedTimer clock;
    clock.start();
    std::thread reader([&] {
        for (size_t i = 0; i < frames.size(); ++i)
            writer.submitWaiting(jobFor(frames[i], dir.path(), format, qint64(i)));
    });
    reader.join();
    writer.waitForDone(-1);
    *peakKb = statusKb("VmHWM:");
    // Frames over wall time, from the first submit to the last image written.
    return frames.size() / (clock.nsecsElapsed() / 1e9);
}

double ffmpegPngFps(const QString& vob, int count)
{
    QTemporaryDir dir(QDir(FRAMELIFT_BINARY_DIR).filePath("capture-bench-XXXXXX"));
    QElapsedTimer clock;
    clock.start();
    QProcess::execute("ffmpeg", {"-v", "error", "-threads", "1", "-i", vob, "-frames:v", QString::number(count), "-vf",
                                 "scale=768:576", dir.filePath("out%05d.png")});
    const double seconds = clock.nsecsElapsed() / 1e9;
    // Counts the files written rather than trusting count, so the rate holds for a shorter title;
    // with ffmpeg missing it is 0.
    const auto files = QDir(dir.path()).entryList(QDir::Files).size();
    return files / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the benchmark run without a display; a QGuiApplication is needed
    // for QPainter's text.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // At least 1 second: a non-number gives atoi 0, raised to 1.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString vob = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                 : QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie/VIDEO_TS/VTS_01_1.VOB");
    std::printf("Load average at start: %s", [] {
        std::ifstream f("/proc/loadavg");
        std::string l;
        std::getline(f, l);
        return l + "\n";
    }().c_str());

    const QImage grain = makeFrame(0, true);
    const QImage clean = makeFrame(0, false);
    // 720 × 16 / 15 = 768, the 768x576 the scaling lines print.
    const QSize display = DisplaySize(grain.size(), 16, 15);
    const ImageMetadata meta = BuildMetadata(FrameInfo{1, 1234, 2, "00:00:49:09", false}, "BENCH");
    const int runs = 20;

    std::printf("Scaling 720x576 -> %dx%d, CPU ms per image\n", display.width(), display.height());
    std::printf("  ScaleToDisplay (row interpolation)   %6.2f\n", msPerRun(runs, [&] { (void)ScaleToDisplay(grain, display); }));
    std::printf("  Qt scaled(SmoothTransformation)      %6.2f\n", msPerRun(runs, [&] {
                    (void)grain.scaled(display, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); }));

    std::printf("Scale + encode 720x576 -> 768x576 as the writer does: CPU ms per image and size, grain / clean frame\n");
    struct Candidate {
        const char* name;
        std::function<QByteArray(const QImage&)> encode;
    };
    std::vector<Candidate> candidates;
    const struct { PngFilter f; const char* n; } filters[] = {{PngFilter::None, "None"}, {PngFilter::Sub, "Sub"},
        {PngFilter::Up, "Up"}, {PngFilter::Average, "Average"}, {PngFilter::Paeth, "Paeth"}};
    // All names are pushed before any c_str is taken, because a push_back that reallocates moves
    // the strings and would leave earlier pointers dangling.
    static std::vector<std::string> names;
    for (const auto& f : filters)
        for (int level : {1, 2, 4, 6}) {
            names.push_back(std::string("PNG ") + f.n + ", libdeflate " + std::to_string(level)
                            + (f.f == PngOptions{}.filter && level == PngOptions{}.level ? " (used)" : ""));
            candidates.push_back({nullptr, [=, &meta](const QImage& i) {
                                      return EncodePng(i, display, meta, PngOptions{f.f, level}); }});
        }
    for (size_t i = 0; i < names.size(); ++i)
        candidates[i].name = names[i].c_str();
    candidates.push_back({"JPEG q90 4:2:0 (used)", [&](const QImage& i) { return EncodeJpeg(i, display, meta); }});
    candidates.push_back({"Qt PNG after Qt scaling", [&](const QImage& i) {
                              return qtPng(i.scaled(display, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)); }});
    for (const Candidate& c : candidates) {
        const qsizetype sizeGrain = c.encode(grain).size();
        const qsizetype sizeClean = c.encode(clean).size();
        // runs / 2 gives 10 timed runs each for the grain and the clean frame.
        const double msGrain = msPerRun(runs / 2, [&] { (void)c.encode(grain); });
        const double msClean = msPerRun(runs / 2, [&] { (void)c.encode(clean); });
        std::printf("  %-34s %6.2f ms %5lld kB  | %6.2f ms %5lld kB\n", c.name, msGrain, (long long)(sizeGrain / 1024),
                    msClean, (long long)(sizeClean / 1024));
    }

    const int count = 250;
    const auto title = decodeTitle(vob, count);
    if (title.empty()) {
        std::printf("Range save: the title %s could not be decoded; skipped\n", qPrintable(vob));
    } else {
        // Frame 40 of the disc, so the disc's own content is timed as well as the painted frames.
        std::printf("Encoding the test disc's own frames, CPU ms per image: PNG %.2f  JPEG %.2f\n",
                    msPerRun(runs, [&] { (void)EncodePng(*title[40], display, meta); }),
                    msPerRun(runs, [&] { (void)EncodeJpeg(*title[40], display, meta); }));
        long peakKb = 0;
        const double png = rangeSave(title, ImageFormat::Png, &peakKb);
        // peakKb is overwritten, so after the JPG save it holds the peak of both saves.
        const double jpg = rangeSave(title, ImageFormat::Jpeg, &peakKb);
        // ffmpeg is given the number actually decoded, so both sides save the same frames.
        const double ffmpeg = ffmpegPngFps(vob, int(title.size()));
        std::printf("Range save of %zu frames (%d cores), waiting submit, 2 workers:\n", title.size(),
                    std::thread::hardware_concurrency());
        // Real time is 25 frames a second: 50 frames/s prints as 2.00x.
        std::printf("  PNG %.1f frames/s = %.2fx real time; ffmpeg -threads 1 PNG %.1f frames/s; ratio %.2f\n", png,
                    png / 25.0, ffmpeg, ffmpeg > 0 ? png / ffmpeg : 0.0);
        std::printf("  JPG %.1f frames/s = %.2fx real time\n", jpg, jpg / 25.0);
        // 250 frames × 720 × 576 × 4 bytes is about 395.5 MB, what the peak includes before any
        // encoding.
        std::printf("  peak RSS %.1f MB (the %zu decoded frames held in memory: %.1f MB)\n", peakKb / 1024.0,
                    title.size(), title.size() * 720.0 * 576 * 4 / (1 << 20));
    }

    std::vector<std::shared_ptr<const QImage>> frames;
    // 25 grained frames with seeds 0 to 24, one second of a 25 fps picture.
    for (int i = 0; i < 25; ++i)
        frames.push_back(std::make_shared<const QImage>(makeFrame(i, true)));
    std::printf("Sustained: 100 submits/s for %d s, maxPending 8, grain frames\n", seconds);
    // 2 formats × 2 loads × 2 worker counts: eight runs of the given seconds each.
    for (ImageFormat format : {ImageFormat::Png, ImageFormat::Jpeg})
        for (bool busy : {false, true})
            for (int workers : {1, 2})
                sustained(frames, format, workers, busy, seconds);
    return 0;
}
