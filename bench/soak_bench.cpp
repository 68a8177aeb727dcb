// Soak: the program's window (MainForm with the libVLC player, offscreen
// unless QT_QPA_PLATFORM says otherwise) plays a test disc for a long time
// while capture bursts run in turn: three single snapshots, continuous
// capture, timed capture and Each Frame (when the disc offers it), each for
// a moment; the disc is reopened 20 times over the run, and playback goes
// back to the start before the title ends so it never stops. Every few
// seconds the process's resident memory, open descriptors and threads are
// read from /proc/self. The series is printed, and each one's slope per
// minute by least squares over the samples after the first minute (the
// first minute fills caches, pools and libVLC's buffers).
//
//   soak_bench [--minutes N] [--sample-seconds S] [--disc ISO]
//
// Defaults: 10 minutes, a sample every 5 s, the 20 s PAL test disc. The
// images are deleted after each burst so the run needs little disk.
#include "benchwindow.h"
#include "childrun.h"
#include "waitfor.h"

#include "app/eachframe.h"
#include "app/framecommands.h"
#include "app/mainform.h"
#include "playback/vlcplayer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using framelift::test::Pump;
using framelift::test::WaitFor;

struct Sample {
    double minutes = 0;
    long rssKb = 0;
    long descriptors = 0;
    long threads = 0;
};

// A "Name:   value kB" line of /proc/self/status.
long StatusField(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

Sample Measure(double minutes)
{
    Sample s;
    s.minutes = minutes;
    s.rssKb = StatusField("VmRSS");
    s.threads = StatusField("Threads");
    // The listing's own descriptor is open while it is read: leave it out.
    s.descriptors = long(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size()) - 1;
    return s;
}

// The least-squares slope of value over minutes, for the samples from `from` minutes on.
double Slope(const std::vector<Sample>& samples, double from, long Sample::*value)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample& s : samples) {
        if (s.minutes < from)
            continue;
        const double x = s.minutes, y = double(s.*value);
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    return n < 2 || d == 0 ? 0.0 : (n * sxy - sx * sy) / d;
}

struct Options {
    double minutes = 10;
    double sampleSeconds = 5;
    QString disc = QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso");
};

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--minutes") == 0 && hasValue)
            o.minutes = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--sample-seconds") == 0 && hasValue)
            o.sampleSeconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--disc") == 0 && hasValue)
            o.disc = QString::fromLocal8Bit(argv[++i]);
        else
            return false;
    }
    return o.minutes > 0 && o.sampleSeconds > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: soak_bench [--minutes N] [--sample-seconds S] [--disc ISO]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir shots;
    bench::BenchWindow window;
    framelift::Settings& settings = window.settings;
    framelift::VlcPlayer* player = window.player;
    framelift::MainForm& form = *window.form;
    // Images into a folder of the run's own; timed capture every half second
    // without its prompt.
    settings.SnapshotPath = shots.path();
    settings.SkipTimedPrompt = 1;
    settings.TimedInterval = 500;
    form.transport().BuildSnapshotOptions();
    form.show();

    const auto playing = [&] { return player->IsPlaying() && player->currentFrame(); };
    const auto open = [&] {
        form.OpenImage(options.disc);
        return WaitFor(playing, 20000);
    };
    if (!open()) {
        std::fprintf(stderr, "soak: %s does not play\n", qPrintable(options.disc));
        return 1;
    }
    const qint64 titleFrames = 500;
    // Back to the start some seconds before the end, so playback never stops.
    const auto keepPlaying = [&] {
        if (player->CurrentFrame().info.frame > titleFrames - 4 * 25)
            player->SetPlayPosition(0.02f);
    };
    const auto runFor = [&](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            keepPlaying();
            Pump(std::min<qint64>(200, ms - t.elapsed()));
        }
    };
    // Counts what the burst saved, then deletes it.
    int images = 0;
    const auto takeImages = [&] {
        player->imageWriter().waitForDone(60000);
        for (const QString& folder : QDir(shots.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QDir saved(shots.path() + u'/' + folder);
            images += int(saved.entryList(QDir::Files).size());
            saved.removeRecursively();
        }
    };
    framelift::FrameCommands& frames = *form.frameCommands;
    int eachFrameBursts = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> bursts = {
        {"single", [&] {
             for (int i = 0; i < 3; ++i) {
                 form.snapshotButton->click();
                 runFor(300);
             }
         }},
        {"continuous", [&] {
             form.continuousSnapshotsButton->click();
             runFor(1500);
             form.continuousSnapshotsButton->click();
         }},
        {"timed", [&] {
             form.timedSnapshotsButton->click();
             runFor(2000);
             form.timedSnapshotsButton->click();
         }},
        {"each frame", [&] {
             if (!frames.eachFrame->isEnabled())
                 return;
             ++eachFrameBursts;
             frames.eachFrameButton->click();
             runFor(1000);
             if (frames.eachFrameCapture->On())
                 frames.eachFrameButton->click();
             WaitFor([&] { return frames.eachFrameCapture->Jobs().empty(); }, 30000);
         }},
    };

    const double totalMs = options.minutes * 60000;
    const double reopenEveryMs = totalMs / 20;
    const double sampleEveryMs = options.sampleSeconds * 1000;
    std::vector<Sample> samples;
    int reopenings = 0, failedReopenings = 0;
    size_t next = 0;
    QElapsedTimer clock;
    clock.start();
    double nextSample = 0, nextReopen = reopenEveryMs;
    std::printf("soak on %s for %.1f min: minute rss_kb fds threads\n", qPrintable(options.disc), options.minutes);
    while (clock.elapsed() < totalMs) {
        if (clock.elapsed() >= nextSample) {
            samples.push_back(Measure(clock.elapsed() / 60000.0));
            const Sample& s = samples.back();
            std::printf("%7.2f %8ld %4ld %4ld\n", s.minutes, s.rssKb, s.descriptors, s.threads);
            std::fflush(stdout);
            nextSample += sampleEveryMs;
        }
        if (clock.elapsed() >= nextReopen && reopenings < 20) {
            ++reopenings;
            if (!open())
                ++failedReopenings;
            nextReopen += reopenEveryMs;
            continue;
        }
        bursts[next % bursts.size()].second();
        ++next;
        takeImages();
        runFor(1000);
    }
    samples.push_back(Measure(clock.elapsed() / 60000.0));

    const double from = options.minutes > 1.5 ? 1.0 : 0.0;
    std::printf("bursts %zu (each frame %d), images %d, reopenings %d (%d did not play again), images dropped %llu\n",
                next, eachFrameBursts, images, reopenings, failedReopenings,
                static_cast<unsigned long long>(player->imageWriter().dropped()));
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    std::printf("rss_kb %ld -> %ld, fds %ld -> %ld, threads %ld -> %ld\n", first.rssKb, last.rssKb, first.descriptors,
                last.descriptors, first.threads, last.threads);
    std::printf("slopes per minute after minute %.0f: rss %.1f KB, fds %.3f, threads %.3f\n", from,
                Slope(samples, from, &Sample::rssKb), Slope(samples, from, &Sample::descriptors),
                Slope(samples, from, &Sample::threads));
    return 0;
}
