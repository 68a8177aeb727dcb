// Capture benchmark: what one snapshot costs (scaling a PAL frame to square
// pixels, then each candidate encoder) and how SnapshotWriter holds up under
// continuous capture (100 submits a second for 5 s) with 1 and 2 workers,
// with and without a busy core standing in for libVLC's decoder.
//
//   capture_bench [seconds]     (default 5)
#include "playback/snapshotwriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <jpeglib.h>
#include <spng.h>
#include <string>
#include <thread>
#include <time.h>
#include <zlib.h>
#include <vector>

using namespace framelift;
using Clock = std::chrono::steady_clock;

namespace {

// A frame with what video has: smooth gradients, hard edges, text and a
// little grain (grain is what makes PNG work hard). `seed` varies it.
QImage makeFrame(int seed, bool grain)
{
    QImage img(720, 576, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 720, 576);
    g.setColorAt(0, QColor(20 + seed % 40, 60, 120));
    g.setColorAt(1, QColor(220, 180 - seed % 50, 90));
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        p.setBrush(QColor::fromHsv((i * 30 + seed * 7) % 360, 180, 200));
        p.drawEllipse(QPointF(60 + i * 55, 150 + 120 * std::sin(i + seed * 0.1)), 40, 60);
    }
    p.setPen(Qt::white);
    p.setFont(QFont("DejaVu Sans", 40));
    p.drawText(QRect(0, 420, 720, 120), Qt::AlignCenter, QString("Frame %1").arg(seed));
    p.end();
    if (!grain)
        return img;
    quint32 state = 12345u + quint32(seed);
    for (int y = 0; y < img.height(); ++y) {
        quint32* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int n = int((state >> 24) % 7) - 3;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img;
}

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
    f(); // warm up
    const double t0 = processCpuMs();
    for (int i = 0; i < runs; ++i)
        f();
    return (processCpuMs() - t0) / runs;
}

// A plain bilinear along rows only, the alternative to Qt's smooth scaling.
QImage bilinearRows(const QImage& src, QSize size)
{
    const int sw = src.width();
    const int dw = size.width();
    std::vector<int> index(dw);
    std::vector<quint32> weight(dw);
    for (int x = 0; x < dw; ++x) {
        qint64 pos = ((2 * qint64(x) + 1) * sw * 256) / (2 * qint64(dw)) - 128;
        pos = std::clamp<qint64>(pos, 0, qint64(sw - 1) * 256);
        int i = int(pos >> 8);
        quint32 w = quint32(pos & 0xff);
        if (i >= sw - 1) {
            i = sw - 2;
            w = 256;
        }
        index[x] = i;
        weight[x] = w;
    }
    QImage out(size, QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y) {
        const quint32* in = reinterpret_cast<const quint32*>(src.constScanLine(y));
        quint32* o = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < dw; ++x) {
            const quint32 a = in[index[x]], b = in[index[x] + 1], w = weight[x];
            const quint32 rb = ((a & 0xff00ff) * (256 - w) + (b & 0xff00ff) * w) >> 8;
            const quint32 g = ((a & 0x00ff00) * (256 - w) + (b & 0x00ff00) * w) >> 8;
            o[x] = 0xff000000u | (rb & 0xff00ff) | (g & 0x00ff00);
        }
    }
    return out;
}

double wallMsPerRun(int runs, const std::function<void()>& f)
{
    f();
    const auto t0 = Clock::now();
    for (int i = 0; i < runs; ++i)
        f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / runs;
}

// libspng with chosen deflate level and filters, for comparison with EncodePng.
QByteArray spngEncode(const QImage& src, int level, int filters, int strategy = -1)
{
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, level);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, filters);
    if (strategy >= 0)
        spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, strategy);
    spng_ihdr ihdr = {quint32(src.width()), quint32(src.height()), 8, SPNG_COLOR_TYPE_TRUECOLOR, 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    std::vector<unsigned char> row(size_t(src.width()) * 3);
    for (int y = 0; y < src.height(); ++y) {
        const quint32* in = reinterpret_cast<const quint32*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            row[3 * x] = uchar(in[x] >> 16);
            row[3 * x + 1] = uchar(in[x] >> 8);
            row[3 * x + 2] = uchar(in[x]);
        }
        spng_encode_row(ctx, row.data(), row.size());
    }
    size_t len = 0;
    int err = 0;
    void* buf = spng_get_png_buffer(ctx, &len, &err);
    QByteArray out(static_cast<const char*>(buf), qsizetype(len));
    free(buf);
    spng_ctx_free(ctx);
    return out;
}

// libjpeg-turbo at full chroma, to set against EncodeJpeg's 4:2:0.
QByteArray jpeg444(const QImage& src, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    jpeg_mem_dest(&info, &buf, &len);
    info.image_width = JDIMENSION(src.width());
    info.image_height = JDIMENSION(src.height());
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = const_cast<JSAMPROW>(src.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray out(reinterpret_cast<const char*>(buf), qsizetype(len));
    free(buf);
    return out;
}

QByteArray qtEncode(const QImage& img, const char* format, int quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.write(img);
    return out;
}

long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Stands in for libVLC decoding on the same machine: keeps one core busy.
class BusyCore {
public:
    explicit BusyCore(bool on)
    {
        if (on)
            thread_ = std::thread([this] {
                volatile quint64 x = 0;
                while (!stop_)
                    x = x + 1;
            });
    }
    ~BusyCore()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void sustained(const std::vector<std::shared_ptr<const QImage>>& frames, const QString& format, int workers,
               bool busy, int seconds)
{
    QTemporaryDir dir(QDir(FRAMELIFT_BINARY_DIR).filePath("capture-bench-XXXXXX"));
    BusyCore load(busy);
    resetPeakRss();
    const long rssBefore = statusKb("VmRSS:");
    double worstSubmitUs = 0;
    quint64 accepted = 0;
    {
        SnapshotWriter writer(8, workers);
        const int total = seconds * 100;
        const auto start = Clock::now();
        for (int i = 0; i < total; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * i));
            // 100 captures a second of a 25 fps picture: each frame four times.
            SnapshotJob job{frames[size_t(i / 4) % frames.size()], QSize(768, 576), dir.path(), "IMG_", format};
            const auto t0 = Clock::now();
            accepted += writer.submit(std::move(job));
            worstSubmitUs = std::max(worstSubmitUs, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        writer.waitForDone(-1);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("  %-3s workers=%d %-9s written %4llu  dropped %4llu  failed %llu  (%.0f/s)  worst submit %.0f us"
                    "  peak RSS +%ld kB (peak %ld kB)\n",
                    qPrintable(format), workers, busy ? "busy-core" : "idle", (unsigned long long)writer.written(),
                    (unsigned long long)writer.dropped(), (unsigned long long)writer.failed(),
                    writer.written() / elapsed, worstSubmitUs, statusKb("VmHWM:") - rssBefore, statusKb("VmHWM:"));
    }
    (void)accepted;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("Load average at start: %s", [] {
        std::ifstream f("/proc/loadavg");
        std::string l;
        std::getline(f, l);
        return l + "\n";
    }().c_str());

    // "grain": gradients, edges, text and noise; "clean": the same without noise.
    const QImage frame = makeFrame(0, true);
    const QImage clean = makeFrame(0, false);
    const QSize display = DisplaySize(frame.size(), 16, 15);
    const int runs = 40;

    std::printf("Scaling 720x576 -> %dx%d: CPU ms (all threads) and wall ms per image\n", display.width(),
                display.height());
    const auto qtScale = [&] { (void)frame.scaled(display, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); };
    const auto ownScale = [&] { (void)bilinearRows(frame, display); };
    std::printf("  Qt scaled(SmoothTransformation) %6.2f  %6.2f\n", msPerRun(runs, qtScale), wallMsPerRun(runs, qtScale));
    std::printf("  own bilinear along rows         %6.2f  %6.2f\n", msPerRun(runs, ownScale), wallMsPerRun(runs, ownScale));

    const QImage scaledGrain = ScaleToDisplay(frame, display);
    const QImage scaledClean = ScaleToDisplay(clean, display);
    struct Candidate {
        const char* name;
        std::function<QByteArray(const QImage&)> encode;
    };
    const std::vector<Candidate> candidates = {
        {"EncodePng: spng 1, Up, Z_RLE", [](const QImage& i) { return EncodePng(i); }},
        {"spng 1, Sub", [](const QImage& i) { return spngEncode(i, 1, SPNG_FILTER_CHOICE_SUB); }},
        {"spng 1, Up", [](const QImage& i) { return spngEncode(i, 1, SPNG_FILTER_CHOICE_UP); }},
        {"spng 1, all filters", [](const QImage& i) { return spngEncode(i, 1, SPNG_FILTER_CHOICE_ALL); }},
        {"spng 1, no filter", [](const QImage& i) { return spngEncode(i, 1, SPNG_FILTER_CHOICE_NONE); }},
        {"spng 1, Sub, Z_RLE", [](const QImage& i) { return spngEncode(i, 1, SPNG_FILTER_CHOICE_SUB, Z_RLE); }},
        {"spng 1, Paeth, Z_RLE", [](const QImage& i) { return spngEncode(i, 1, SPNG_FILTER_CHOICE_PAETH, Z_RLE); }},
        {"spng 1, Sub, Huffman only", [](const QImage& i) { return spngEncode(i, 1, SPNG_FILTER_CHOICE_SUB, Z_HUFFMAN_ONLY); }},
        {"spng 3, Sub", [](const QImage& i) { return spngEncode(i, 3, SPNG_FILTER_CHOICE_SUB); }},
        {"spng 6, all filters", [](const QImage& i) { return spngEncode(i, 6, SPNG_FILTER_CHOICE_ALL); }},
        {"Qt PNG, default", [](const QImage& i) { return qtEncode(i, "png", -1); }},
        {"Qt PNG, quality 90", [](const QImage& i) { return qtEncode(i, "png", 90); }},
        {"EncodeJpeg: turbo q90 4:2:0", [](const QImage& i) { return EncodeJpeg(i, 90); }},
        {"turbo q90 4:4:4", [](const QImage& i) { return jpeg444(i, 90); }},
        {"Qt JPEG q90", [](const QImage& i) { return qtEncode(i, "jpeg", 90); }},
    };
    std::printf("Encoding %dx%d: CPU ms per image and size, grain / clean frame\n", display.width(), display.height());
    for (const Candidate& c : candidates) {
        const qsizetype sizeGrain = c.encode(scaledGrain).size();
        const qsizetype sizeClean = c.encode(scaledClean).size();
        const double msGrain = msPerRun(runs / 4, [&] { (void)c.encode(scaledGrain); });
        const double msClean = msPerRun(runs / 4, [&] { (void)c.encode(scaledClean); });
        std::printf("  %-28s %6.2f ms %5lld kB  | %6.2f ms %5lld kB\n", c.name, msGrain, (long long)(sizeGrain / 1024),
                    msClean, (long long)(sizeClean / 1024));
    }
    std::printf("Scale + encode as SnapshotWriter does, CPU ms per image (grain frame)\n");
    std::printf("  PNG %6.2f   JPG %6.2f\n", msPerRun(runs / 4, [&] { (void)EncodePng(ScaleToDisplay(frame, display)); }),
                msPerRun(runs / 4, [&] { (void)EncodeJpeg(ScaleToDisplay(frame, display)); }));

    std::vector<std::shared_ptr<const QImage>> frames;
    for (int i = 0; i < 25; ++i)
        frames.push_back(std::make_shared<const QImage>(makeFrame(i, true)));
    std::printf("Sustained: 100 submits/s for %d s, maxPending 8, grain frames (baseline RSS %ld kB)\n", seconds,
                statusKb("VmRSS:"));
    for (const char* format : {"PNG", "JPG"})
        for (bool busy : {false, true})
            for (int workers : {1, 2})
                sustained(frames, format, workers, busy, seconds);
    return 0;
}
