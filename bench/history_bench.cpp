// The step-back history and the picture pool against cvlc, mpv and ffmpeg,
// in the same run, on a disc that compresses like a film (moving pictures
// under grain; bench/make-grain-disc authors it when none is given):
//  - playing with the default settings for a while: peak RSS against mpv's
//    (target <= 1.5x) and CPU (user + system) per second played against
//    cvlc's (target <= 1.0x); cvlc decodes to its dummy output, where the
//    program's player has libVLC convert every picture to RV32 as well. A
//    peer that did not play (exit, or under 70 % of the time: cvlc ends its
//    run time early) gets no ratio;
//  - Each Frame through the window: peak RSS (target <= 200 MB);
//  - steps back within the history (target <= 20 ms), past it (<= 100 ms),
//    and 150 steps back in a row (none over 100 ms);
//  - Save Range over the whole title to JPG and PNG as `framelift
//    --save-range` runs it, against ffmpeg with all threads (-q:v 2 for
//    JPG): wall time (targets: JPG >= 1.5x, PNG >= 5x faster), system time
//    (<= 0.5x ffmpeg's) and minor page faults.
// Every program runs in a child of its own, measured by wait4.
//
//   history_bench [seconds] [disc.iso]   everything (seconds of playing: 20; a
//                                        disc given has a 60 s first title)
//   history_bench steps disc.iso         the steps (what the parent runs)
#include "benchfigures.h"
#include "childrun.h"
#include "waitfor.h"

#include "playback/framehistory.h"
#include "playback/vlcplayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace framelift;

using framelift::figures::CpuSeconds;
using framelift::figures::Percentile;

namespace {

using bench::AsUser;
using bench::Run;
using bench::Usage;

void PrintUsage(const char* name, const Usage& u)
{
    std::printf("  %-26s exit %d  wall %6.2f s  user %6.2f s  sys %5.2f s  peak RSS %6.1f MB  minor faults %7ld\n", name,
                u.status, u.wall, u.user, u.sys, u.peakRssMb, u.minorFaults);
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}


void PrintSteps(const char* name, const std::vector<double>& ms, int failures, double target)
{
    const double worst = ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end());
    std::printf("  %-30s n=%3zu  median %6.1f ms  p95 %6.1f ms  max %6.1f ms  failed %d  (target <= %.0f ms: %s)\n",
                name, ms.size(), Percentile(ms, 0.5), Percentile(ms, 0.95), worst, failures, target,
                Verdict(!ms.empty() && failures == 0 && Percentile(ms, 0.95) <= target));
}

// ---- the steps, in a child ----------------------------------------------------------

int RunSteps(int argc, char** argv, const char* disc)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VlcPlayer player({QStringLiteral("--aout=adummy")});
    QWidget* stage = player.stageWidget();
    stage->resize(768, 576);
    stage->show();
    player.AddMediaItem(QStringLiteral("dvd://") + QString::fromLocal8Bit(disc), {}, 2, 0);
    player.StartPlayback();
    using test::WaitFor;
    if (!WaitFor([&] { return player.IsPlaying() && player.ElapsedSeconds() >= 12; }, 40000)) {
        std::printf("the disc does not play\n");
        return 1;
    }
    const auto settled = [&] {
        return player.pausedFrame().state() == PausedFrame::State::Shown && !player.pausedFrame().Busy();
    };
    // From the step to the frame ready on screen, in ms; -1 when it did not come.
    const auto step = [&](qint64 expect) {
        QElapsedTimer clock;
        clock.start();
        player.StepFrame(-1);
        if (!WaitFor([&] { return settled() && player.ExactFrame().frame == expect; }, 5000))
            return -1.0;
        stage->repaint();
        return double(clock.nsecsElapsed()) / 1e6;
    };
    player.PausePlayback();
    if (!WaitFor(settled, 8000)) {
        std::printf("no exact frame after pausing\n");
        return 1;
    }
    // The reader fills the history with the frames shown before the pause.
    WaitFor([&] { return player.pausedFrame().state() == PausedFrame::State::Shown && player.history().Unnumbered().empty(); },
            5000);
    FrameHistory& history = player.history();
    std::printf("  paused: the history holds %d frames in %.1f MB (frame budget %d); peak RSS so far %.1f MB\n",
                history.numbered(), history.bytes() / 1048576.0, history.frameBudget(), bench::PeakRssMb());

    std::vector<double> within, past, row;
    int withinFailed = 0, pastFailed = 0, rowFailed = 0;
    qint64 at = player.ExactFrame().frame;
    while (within.size() < 100 && at > 0 && history.Contains(1, at - 1)) {
        const double ms = step(--at);
        (ms < 0 ? ++withinFailed : (within.push_back(ms), 0));
    }
    // Past the history: none kept, every step back goes to the reader.
    player.SetHistoryBudget(0);
    for (int i = 0; i < 100 && at > 0; ++i) {
        const double ms = step(--at);
        (ms < 0 ? ++pastFailed : (past.push_back(ms), 0));
    }
    // 150 in a row from far on, with the default history: it fills as it goes.
    player.SetHistoryBudget(FrameHistory::DefaultBudget);
    history.Clear();
    at = 1200;
    player.GoToFrame(1, at);
    WaitFor([&] { return settled() && player.ExactFrame().frame == at; }, 8000);
    for (int i = 0; i < 150 && at > 0; ++i) {
        const double ms = step(--at);
        (ms < 0 ? ++rowFailed : (row.push_back(ms), 0));
    }
    PrintSteps("step back within the history", within, withinFailed, 20);
    PrintSteps("step back past the history", past, pastFailed, 100);
    const double worst = row.empty() ? 0.0 : *std::max_element(row.begin(), row.end());
    PrintSteps("150 steps back in a row", row, rowFailed, 100);
    std::printf("  150 steps back in a row: the slowest %.1f ms (target: none over 100 ms: %s); history %d frames, %.1f MB; "
                "peak RSS %.1f MB\n",
                worst, Verdict(row.size() == 150 && rowFailed == 0 && worst <= 100), history.numbered(),
                history.bytes() / 1048576.0, bench::PeakRssMb());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "steps") == 0)
        return RunSteps(argc, argv, argv[2]);

    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 20;
    QTemporaryDir authored;
    std::string disc = argc > 2 ? QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath().toStdString() : "";
    if (disc.empty()) {
        // cvlc runs as nobody when the bench runs as root: it must reach the disc.
        QFile::setPermissions(authored.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                   QFileDevice::ReadOther | QFileDevice::ExeOther);
        disc = authored.path().toStdString() + "/grain.iso";
        std::printf("authoring a 60 s film-like PAL disc...\n");
        std::fflush(stdout);
        if (Run({FRAMELIFT_SOURCE_DIR "/bench/make-grain-disc", disc, "60"}).status != 0) {
            std::printf("the disc could not be authored\n");
            return 1;
        }
    }
    const std::string vob = disc.substr(0, disc.size() - 4) + "/VIDEO_TS/VTS_01_1.VOB";
    const std::string dir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath().toStdString();
    const std::string program = FRAMELIFT_PROGRAM_DIR "/framelift";
    std::printf("history and picture pool on %s, %ld cores\n", disc.c_str(), sysconf(_SC_NPROCESSORS_ONLN));

    // Playing with the default settings, each for the same time.
    std::printf("playing %d s:\n", seconds);
    const std::string secs = std::to_string(seconds);
    const Usage framelift = Run({dir + "/playback_bench", "program", secs, disc});
    const Usage cvlc = Run(AsUser({"cvlc", "-I", "dummy", "--quiet", "--aout=adummy", "--vout=vdummy", "--run-time=" + secs,
                                   "--play-and-exit", "dvd://" + disc}));
    const Usage mpv = Run({"mpv", "--no-config", "--really-quiet", "--vo=null", "--ao=null", "--end=" + secs,
                           "--dvd-device=" + disc, "dvd://"});
    PrintUsage("framelift (window)", framelift);
    PrintUsage("cvlc", cvlc);
    PrintUsage("mpv", mpv);
    const auto played = [&](const Usage& u) { return u.status == 0 && u.wall >= 0.7 * seconds; };
    if (!played(framelift))
        std::printf("  framelift did not play for %d s: no ratios\n", seconds);
    else {
        if (played(mpv))
            std::printf("  peak RSS framelift / mpv: %.2fx (target <= 1.5x: %s)\n", framelift.peakRssMb / mpv.peakRssMb,
                        Verdict(framelift.peakRssMb <= 1.5 * mpv.peakRssMb));
        else
            std::printf("  mpv did not play (exit %d after %.2f s): no ratio\n", mpv.status, mpv.wall);
        // Per second of wall time: cvlc stops its run time early on some discs.
        const double ours = framelift.cpu() / framelift.wall, theirs = cvlc.cpu() / cvlc.wall;
        if (played(cvlc))
            std::printf("  CPU per second played framelift / cvlc: %.2fx (%.1f %% against %.1f %% of a core; target <= "
                        "1.0x: %s)\n",
                        ours / theirs, 100 * ours, 100 * theirs, Verdict(ours <= theirs));
        else
            std::printf("  cvlc did not play (exit %d after %.2f s): no ratio\n", cvlc.status, cvlc.wall);
    }

    // Each Frame through the window, history at its default.
    {
        QTemporaryDir out;
        const Usage each = Run({dir + "/range_bench", "eachframe", disc, out.path().toStdString(), "256"}, true);
        std::printf("Each Frame through the window:\n");
        PrintUsage("each frame", each);
        std::printf("  peak RSS during Each Frame %.1f MB (target <= 200 MB: %s)\n", each.peakRssMb,
                    Verdict(each.status == 0 && each.peakRssMb <= 200));
    }

    // Steps.
    std::printf("steps (key to frame on screen):\n");
    const Usage steps = Run({argv[0], "steps", disc}, true);
    std::printf("%s", steps.out.c_str());

    // Save Range over the whole title against ffmpeg with all threads.
    std::printf("save range over the whole title:\n");
    const long frames = 60 * 25;
    for (const char* format : {"jpg", "png"}) {
        QTemporaryDir ours, theirs;
        const Usage saved = Run({program, "--save-range", disc, "--title", "1", "--from", "0", "--to",
                                 std::to_string(frames - 1), "--out", ours.path().toStdString(), "--format", format});
        std::vector<std::string> ff = {"ffmpeg", "-v", "error", "-threads", "0", "-i", vob, "-vf", "scale=768:576"};
        if (std::strcmp(format, "jpg") == 0) {
            ff.push_back("-q:v");
            ff.push_back("2");
        }
        ff.push_back(theirs.path().toStdString() + "/out%05d." + format);
        const Usage ffmpeg = Run(ff);
        const long ourImages = long(QDir(ours.path()).entryList(QDir::Files).size());
        const long theirImages = long(QDir(theirs.path()).entryList(QDir::Files).size());
        std::printf(" %s: framelift %ld images, ffmpeg %ld images\n", format, ourImages, theirImages);
        PrintUsage("framelift --save-range", saved);
        PrintUsage("ffmpeg -threads 0", ffmpeg);
        if (saved.status != 0 || ffmpeg.status != 0 || ourImages < frames || theirImages < frames) {
            std::printf("  %s: not every frame was saved (exits %d and %d): no ratio\n", format, saved.status, ffmpeg.status);
            continue;
        }
        const double faster = ffmpeg.wall / saved.wall;
        const double target = std::strcmp(format, "jpg") == 0 ? 1.5 : 5.0;
        std::printf("  %s: %.2fx faster than ffmpeg (target >= %.1fx: %s); system time %.2fx ffmpeg's (target <= 0.5x: "
                    "%s)\n",
                    format, faster, target, Verdict(faster >= target), ffmpeg.sys > 0 ? saved.sys / ffmpeg.sys : 0.0,
                    Verdict(saved.sys <= 0.5 * ffmpeg.sys));
    }
    return 0;
}
