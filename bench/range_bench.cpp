// Frame-exact capture on the 20 s PAL test disc (movie.iso, 500 frames):
//  - Each Frame from the first frame to the last, through the program's
//    window (MainForm with VlcPlayer, offscreen) with real playback: the
//    button is pressed on the first frame and the title plays to its end;
//  - Save Range in the window while the disc plays on (marks at the first
//    and the last frame);
//  - Save Range over the whole title, as `framelift --save-range` runs it
//    (the program itself, timed from outside), PNG and JPG;
//  - the same range through ffmpeg on one thread, in the same run:
//      ffmpeg -threads 1 -i VTS_01_1.VOB -vf scale=768:576 out%05d.png
// Each timed run is the best of three. Figures: distinct frames saved of the frames in the title, duplicates and
// misses (each image's frame read from its pixels and from its metadata, and
// the two must agree), frames a second and the multiple of real time, the
// ratio to ffmpeg, and the peak RSS of each run.
//
//   range_bench [disc.iso]             all cases
//   range_bench eachframe disc.iso folder historyMB   a window case (what the parent runs)
//   range_bench windowrange disc.iso folder           the other
#include "benchwindow.h"
#include "childrun.h"
#include "framecode.h"
#include "waitfor.h"

#include "app/eachframe.h"
#include "app/framecommands.h"
#include "app/mainform.h"
#include "app/rangesave.h"
#include "capture/imagemetadata.h"
#include "playback/vlcplayer.h"
#include "system/ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QMenu>
#include <QToolButton>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kFramesPerSecond = 25.0;

struct Tally {
    int images = 0, distinct = 0, duplicates = 0, misses = 0, disagreements = 0, unreadable = 0;
};

// Reads back every image of the folder: its frame by its pixels and by its
// metadata; counts distinct frames, repeats and the frames of the title
// that are missing.
Tally Count(const QString& folder, int titleFrames)
{
    Tally t;
    std::map<int, int> seen;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile f(folder + u'/' + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        ++t.images;
        const int pixels = framelift::test::DecodeFrameNumber(QImage::fromData(bytes));
        const QString meta = framelift::MetadataValue(framelift::ReadImageMetadata(bytes), QStringLiteral("Framelift Frame"));
        if (pixels < 0) {
            ++t.unreadable;
            continue;
        }
        if (meta.toInt() != pixels)
            ++t.disagreements;
        ++seen[pixels];
    }
    for (const auto& [frame, times] : seen) {
        if (frame < titleFrames) {
            ++t.distinct;
            t.duplicates += times - 1;
        }
    }
    t.misses = titleFrames - t.distinct;
    return t;
}

struct Timed {
    double seconds = 0;
    double peakRssMb = 0;
    int status = -1;
};

// Runs a program to its end; its wall time and its own peak RSS.
Timed RunOnce(const QString& program, const QStringList& args)
{
    Timed t;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<QByteArray> storage{program.toLocal8Bit()};
        for (const QString& a : args)
            storage.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Neither a display nor an audio output: the range save needs none.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    t.seconds = clock.nsecsElapsed() / 1e9;
    t.peakRssMb = usage.ru_maxrss / 1024.0;
    t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return t;
}

// The best of three runs (other work on the machine only ever slows a run
// down), each into an empty folder; the folder keeps the last run's images.
Timed Run(const QString& program, const QStringList& args, const QString& folder)
{
    Timed best;
    for (int i = 0; i < 3; ++i) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const Timed t = RunOnce(program, args);
        if (i == 0 || t.seconds < best.seconds)
            best = t;
        best.peakRssMb = std::max(best.peakRssMb, t.peakRssMb);
    }
    return best;
}

void PrintTally(const char* name, const Tally& t, int titleFrames)
{
    std::printf("%-22s distinct %d / %d (%.1f %%), duplicates %d, misses %d, pixels and metadata disagree %d, "
                "unreadable %d\n",
                name, t.distinct, titleFrames, 100.0 * t.distinct / titleFrames, t.duplicates, t.misses,
                t.disagreements, t.unreadable);
}

// The window saving into folderOut plays the disc and is paused on its
// first frame; false (said on the output) when the disc does not play.
bool PausedAtTheStart(bench::BenchWindow& window, const char* disc, const char* folderOut, const char* which)
{
    using framelift::test::WaitFor;
    framelift::MainForm& form = *window.form;
    framelift::VlcPlayer* player = window.player;
    window.settings.SnapshotPath = QString::fromLocal8Bit(folderOut);
    form.transport().BuildSnapshotOptions();
    form.show();
    form.transport().OpenMedia(framelift::ResolveDisc(QString::fromLocal8Bit(disc)), QStringLiteral("MOVIE"));
    if (!WaitFor([&] { return player->IsPlaying() && player->currentFrame(); }, 20000)) {
        std::printf("%s: the disc did not play\n", which);
        return false;
    }
    form.transport().Pause();
    player->SetPlayPosition(0);
    WaitFor([&] { return player->CurrentFrame().info.frame == 0; }, 3000);
    return true;
}

// The Each Frame case, in a process of its own: the window plays the disc,
// is paused on its first frame, Each Frame is switched on, the title plays
// to its end, and the saving finishes.
int RunEachFrame(int argc, char** argv, const char* disc, const char* folderOut, int historyMB)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::BenchWindow window("[Playback]\r\nHistoryMB=" + QByteArray::number(historyMB) + "\r\n");
    framelift::VlcPlayer* player = window.player;
    framelift::MainForm& form = *window.form;
    if (!PausedAtTheStart(window, disc, folderOut, "eachframe"))
        return 1;
    using framelift::test::WaitFor;
    // Paused on the first frame: Each Frame on, then play.
    const qint64 first = player->CurrentFrame().info.frame;
    QElapsedTimer clock;
    clock.start();
    form.frameCommands->eachFrameButton->click();
    form.transport().Play();
    framelift::EachFrameCapture& each = *form.frameCommands->eachFrameCapture;
    WaitFor([&] { return !each.On(); }, 60000);
    const double switchedOff = clock.nsecsElapsed() / 1e9;
    WaitFor([&] { return each.Jobs().empty(); }, 60000);
    const double done = clock.nsecsElapsed() / 1e9;
    std::printf("eachframe history_mb=%d first=%lld playing_s=%.2f done_s=%.2f after_switch_off_s=%.2f peak_rss_mb=%.1f\n",
                historyMB, qlonglong(first), switchedOff, done, done - switchedOff, bench::PeakRssMb());
    return 0;
}

// Save Range in the window while the disc plays: the marks at the first and
// the last frame (set while paused there), then playback from 6 s on and the
// range saved meanwhile through the player's own writer, whose encoders give
// way to playback.
int RunWindowRange(int argc, char** argv, const char* disc, const char* folderOut)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::BenchWindow window;
    framelift::VlcPlayer* player = window.player;
    framelift::MainForm& form = *window.form;
    if (!PausedAtTheStart(window, disc, folderOut, "windowrange"))
        return 1;
    using framelift::test::WaitFor;
    form.frameCommands->markIn->trigger();
    player->SetPlayPosition(0.999f);
    WaitFor([&] { return player->CurrentFrame().info.frame >= 495; }, 3000);
    form.frameCommands->markOut->trigger();
    player->SetPlayPosition(0.3f);
    form.transport().Play();
    WaitFor([&] { return player->IsPlaying(); }, 5000);
    const framelift::RangeSave& range = *form.frameCommands->rangeSave;
    QElapsedTimer clock;
    clock.start();
    form.frameCommands->saveRange->trigger();
    bool playedThrough = true;
    WaitFor([&] {
        playedThrough = playedThrough && player->IsPlaying();
        return !range.Job();
    }, 60000);
    player->imageWriter().waitForDone(60000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qint64 frames = range.Out()->frame - range.In()->frame + 1;
    std::printf("windowrange in=%lld out=%lld frames=%lld s=%.2f frames_per_s=%.1f realtime_x=%.1f playing_throughout=%d "
                "peak_rss_mb=%.1f\n",
                qlonglong(range.In()->frame), qlonglong(range.Out()->frame), qlonglong(frames), seconds,
                frames / seconds, frames / kFramesPerSecond / seconds, int(playedThrough), bench::PeakRssMb());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "eachframe") == 0)
        return RunEachFrame(argc, argv, argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "windowrange") == 0)
        return RunWindowRange(argc, argv, argv[2], argv[3]);

    const QString disc = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso");
    const QString vob = QString(disc).replace(QStringLiteral(".iso"), QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"));
    const QString program = QStringLiteral(FRAMELIFT_PROGRAM_DIR "/framelift");
    constexpr int titleFrames = 500;
    const double titleSeconds = titleFrames / kFramesPerSecond;
    std::printf("frame-exact capture on %s (%d frames, %.0f s), %ld cores\n", qPrintable(disc), titleFrames,
                titleSeconds, sysconf(_SC_NPROCESSORS_ONLN));

    // Each Frame through the window: with the step-back history at its
    // default budget, and without it (the memory Each Frame itself takes).
    for (const int historyMB : {256, 0}) {
        QTemporaryDir out;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(argv[0]),
                    {QStringLiteral("eachframe"), disc, out.path(), QString::number(historyMB)});
        child.waitForFinished(120000);
        std::printf("%s", child.readAllStandardOutput().constData());
        PrintTally("each frame (window):", Count(out.path() + QStringLiteral("/MOVIE Images"), titleFrames), titleFrames);
    }

    // Save Range in the window, while the disc plays.
    {
        QTemporaryDir out;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("windowrange"), disc, out.path()});
        child.waitForFinished(120000);
        std::printf("%s", child.readAllStandardOutput().constData());
        PrintTally("save range (window):", Count(out.path() + QStringLiteral("/MOVIE Images"), titleFrames), titleFrames);
    }

    // Save Range over the whole title, as the command line runs it.
    double pngFps = 0;
    for (const char* format : {"png", "jpg"}) {
        QTemporaryDir out;
        const Timed t = Run(program, {QStringLiteral("--save-range"), disc, QStringLiteral("--title"), QStringLiteral("1"),
                                      QStringLiteral("--from"), QStringLiteral("0"), QStringLiteral("--to"),
                                      QString::number(titleFrames - 1), QStringLiteral("--out"), out.path(),
                                      QStringLiteral("--format"), QLatin1String(format)},
                            out.path());
        const double fps = titleFrames / t.seconds;
        if (std::strcmp(format, "png") == 0)
            pngFps = fps;
        std::printf("save range %s: exit %d, %.2f s, %.1f frames/s, %.1fx real time, peak RSS %.1f MB\n", format,
                    t.status, t.seconds, fps, titleSeconds / t.seconds, t.peakRssMb);
        PrintTally(QStringLiteral("save range %1:").arg(QLatin1String(format)).toLatin1().constData(),
                   Count(out.path(), titleFrames), titleFrames);
    }

    // ffmpeg on one thread, the same range to PNG.
    {
        QTemporaryDir out;
        const Timed t = Run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-threads"),
                                                       QStringLiteral("1"), QStringLiteral("-i"), vob, QStringLiteral("-vf"),
                                                       QStringLiteral("scale=768:576"), out.path() + QStringLiteral("/out%05d.png")},
                            out.path());
        const int images = QDir(out.path()).entryList(QDir::Files).size();
        const double fps = images / t.seconds;
        std::printf("ffmpeg -threads 1 png: exit %d, %d images, %.2f s, %.1f frames/s, %.1fx real time, peak RSS %.1f MB\n",
                    t.status, images, t.seconds, fps, images / kFramesPerSecond / t.seconds, t.peakRssMb);
        std::printf("save range png / ffmpeg: %.2fx\n", fps > 0 ? pngFps / fps : 0.0);
    }
    return 0;
}
