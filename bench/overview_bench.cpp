// Shot detection and contact sheets on discs authored here, in the same run
// as ffmpeg:
//  - a film-like PAL title (grainy moving pictures, a cut every 4 s, 3
//    minutes): the title scan for shots and the shot finder on one core
//    (one thread), and the same after a scan of every frame, in CPU seconds
//    (the machine may be shared: the wall time says little) and the
//    multiple of real time they make, the cuts found against the cuts made;
//    ffmpeg on one thread over the same VOBs with its scene detectors
//    (select='gt(scene,0.3)', the usual one, and scdet), the same figures,
//    and ffmpeg decoding alone (-f null), all pinned to core 0 (taskset -c
//    0); groups of pictures as a disc has them (I, P and B pictures). Each
//    is run five times: the least CPU time, and the ratio to ffmpeg's
//    scene detection;
//  - a 2-hour PAL title (the same 3 minutes played 40 times, so the title
//    really is 2 hours long and the sheet's seeks really go that far): the
//    default 4 x 5 contact sheet through `framelift --contact-sheet`, timed
//    from outside, on both cores. Best of three;
//  - the shot detection again on the test disc of shots (build/fixtures),
//    when it is there.
//
//   overview_bench [--shots-only] [workfolder]   (default: a temporary folder, removed after;
//                 --shots-only: the shot detection and the stills, no 2-hour title)
//   overview_bench --scan DISC    (the shot detection alone, on a disc given)
//   overview_bench --profile DISC (the shots scan alone, for a profiler)
#include "benchfigures.h"
#include "disc/framereader.h"
#include "disc/shotstills.h"
#include "disc/stillpicker.h"
#include "disc/titlescan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sched.h>

#include <cstdio>
#include <vector>

using namespace framelift;

namespace {

constexpr int kShotSeconds = 4;
constexpr int kShots = 45; // 3 minutes
constexpr int kRepeats = 40; // 2 hours
constexpr double kRate = 25.0;
constexpr int kPasses = 5;

bool Shell(const QString& script)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("bash"), {QStringLiteral("-euo"), QStringLiteral("pipefail"), QStringLiteral("-c"), script});
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A clip of kShots shots, each a different moving source with grain.
bool Author(const QString& work, bool sheet)
{
    const QStringList sources = {
        QStringLiteral("mandelbrot=s=720x576:r=25"),
        QStringLiteral("testsrc2=s=720x576:r=25"),
        QStringLiteral("life=s=720x576:r=25:mold=10:ratio=0.1:death_color=#202040:life_color=#c0a060"),
        QStringLiteral("cellauto=s=720x576:r=25:rule=110"),
        QStringLiteral("smptebars=s=720x576:r=25,hue=H=t"),
        QStringLiteral("gradients=s=720x576:r=25:speed=0.05"),
    };
    QString graph;
    QString inputs;
    for (int i = 0; i < kShots; ++i) {
        graph += QStringLiteral("%1,trim=duration=%2,setpts=PTS-STARTPTS,noise=alls=10:allf=t,hue=h=%3,format=yuv420p[s%4];")
                     .arg(sources[i % sources.size()])
                     .arg(kShotSeconds)
                     .arg(i * 37 % 360)
                     .arg(i);
        inputs += QStringLiteral("[s%1]").arg(i);
    }
    graph += inputs + QStringLiteral("concat=n=%1:v=1:a=0,setsar=16/15[v]").arg(kShots);
    QFile script(work + "/graph.txt");
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write(graph.toUtf8());
    script.close();
    QString xml = "<dvdauthor dest=\"" + work + "/long\"><vmgm/><titleset><titles><pgc>";
    for (int i = 0; i < kRepeats; ++i)
        xml += "<vob file=\"" + work + "/clip.mpg\" chapters=\"0\"/>";
    xml += "</pgc></titles></titleset></dvdauthor>";
    QFile longXml(work + "/long.xml");
    if (!longXml.open(QIODevice::WriteOnly))
        return false;
    longXml.write(xml.toUtf8());
    longXml.close();
    // clip.mpg as ffmpeg's DVD target writes it (groups of 15, open, and
    // an I picture wherever its scene detection sees a change), clip12.mpg
    // as a disc's encoder writes it: closed groups of exactly 12 (N=12, M=3).
    return Shell(QStringLiteral(
                     "cd '%1'; ffmpeg -nostdin -hide_banner -loglevel fatal -y -filter_complex_script graph.txt "
                     "-f lavfi -i anullsrc=r=48000:cl=stereo -map '[v]' -map 0:a -shortest "
                     "-target pal-dvd -bf 2 -aspect 4:3 -b:v 2500k -c:a mp2 -b:a 128k clip.mpg; "
                     "ffmpeg -nostdin -hide_banner -loglevel fatal -y -filter_complex_script graph.txt "
                     "-f lavfi -i anullsrc=r=48000:cl=stereo -map '[v]' -map 0:a -shortest "
                     "-target pal-dvd -bf 2 -g 12 -flags +cgop -sc_threshold 1000000000 -aspect 4:3 -b:v 2500k -c:a mp2 -b:a 128k clip12.mpg; "
                     "export VIDEO_FORMAT=PAL; dvdauthor -o film -t -v pal+4:3 clip.mpg >log 2>&1; "
                     "dvdauthor -o film -T >>log 2>&1; dvdauthor -o film12 -t -v pal+4:3 clip12.mpg >>log 2>&1; "
                     "dvdauthor -o film12 -T >>log 2>&1; %2")
                     .arg(work, sheet ? QStringLiteral("dvdauthor -x long.xml >>log 2>&1") : QString()));
}

struct Figures {
    double seconds = 0; // CPU seconds, the least of the passes
    double wall = 0;    // the wall time of that pass
    int cuts = 0;
    std::vector<qint64> at; // where framelift cut
};

// Pins the calling thread to core 0 while it lives, as taskset -c 0 pins ffmpeg.
struct OnCoreZero {
    cpu_set_t before;
    OnCoreZero()
    {
        sched_getaffinity(0, sizeof before, &before);
        cpu_set_t zero;
        CPU_ZERO(&zero);
        CPU_SET(0, &zero);
        sched_setaffinity(0, sizeof zero, &zero);
    }
    ~OnCoreZero() { sched_setaffinity(0, sizeof before, &before); }
};

Figures Framelift(const QString& disc, qint64* frames, ScanDepth depth = ScanDepth::Shots)
{
    const OnCoreZero pinned;
    Figures best;
    for (int pass = 0; pass < kPasses; ++pass) {
        FrameReader reader;
        if (!reader.Open(disc) || !reader.SelectTitle(1)) {
            std::printf("cannot read %s: %s\n", qPrintable(disc), qPrintable(reader.ErrorDetail()));
            return {};
        }
        QElapsedTimer clock;
        clock.start();
        const double cpu = figures::CpuSeconds();
        const TitleScan scan = ScanTitle(reader, nullptr, nullptr, depth);
        if (qEnvironmentVariableIsSet("DUMP") && pass == 0)
            for (const FrameMeasure& m : scan.frames)
                std::printf("%lld step %lld b %.1f c %.1f ch %.2f hc %.3f sh %.0f\n", m.frame, m.step, m.brightness, m.contrast, m.change, m.histogramChange, m.sharpness);
        const std::vector<FrameStretch> shots = FindShots(scan.frames);
        const double seconds = figures::CpuSeconds() - cpu;
        const double wall = clock.nsecsElapsed() / 1e9;
        *frames = reader.Title()->frameCount;
        if (pass == 0 || seconds < best.seconds) {
            best = {seconds, wall, int(shots.size()) - 1, {}};
            for (size_t i = 1; i < shots.size(); ++i)
                best.at.push_back(shots[i].first);
        }
    }
    return best;
}

// The key pictures the shots scan reads (one per VOBU): how many, and the
// longest stretch between two, in frames.
void KeyPictures(const QString& disc)
{
    FrameReader reader;
    if (!reader.Open(disc) || !reader.SelectTitle(1))
        return;
    const TitleScan scan = ScanTitle(reader, nullptr, nullptr, ScanDepth::Shots);
    qint64 longest = 0;
    for (size_t i = 1; i < scan.keys.size(); ++i)
        longest = std::max(longest, scan.keys[i].frame - scan.keys[i - 1].frame);
    std::printf("  %zu key pictures (VOBUs) in %lld frames, at most %lld frames (%.2f s) apart; %zu frames measured\n",
                scan.keys.size(), reader.Title()->frameCount, longest, longest / kRate, scan.frames.size());
}

struct StillFigures {
    double seconds = 0; // CPU seconds, the least of the passes
    std::vector<std::optional<qint64>> stills;
    qint64 read = 0;
};

// The stills per shot as --save-stills chooses them: from the shots scan
// (FindShotStills), or from a scan of every frame (ChooseStills), on one core.
StillFigures Stills(const QString& disc, bool quick)
{
    const OnCoreZero pinned;
    StillFigures best;
    for (int pass = 0; pass < 3; ++pass) {
        FrameReader reader;
        if (!reader.Open(disc) || !reader.SelectTitle(1))
            return {};
        const double cpu = figures::CpuSeconds();
        StillFigures f;
        if (quick) {
            const ShotStills found = FindShotStills(reader, StillsPer::Shot);
            for (const StillChoice& c : found.choices)
                f.stills.push_back(c.frame);
            f.read = found.framesRead;
        } else {
            const TitleScan scan = ScanTitle(reader);
            for (const StillChoice& c : ChooseStills(scan.frames, StillsPer::Shot, *reader.Title()))
                f.stills.push_back(c.frame);
            f.read = qint64(scan.frames.size());
        }
        f.seconds = figures::CpuSeconds() - cpu;
        if (pass == 0 || f.seconds < best.seconds)
            best = f;
    }
    return best;
}

void StillLines(const QString& disc, qint64 frames, double ffmpegScene)
{
    const StillFigures quick = Stills(disc, true);
    const StillFigures every = Stills(disc, false);
    int same = 0;
    for (size_t i = 0; i < std::min(quick.stills.size(), every.stills.size()); ++i)
        same += quick.stills[i] == every.stills[i];
    for (const auto& [who, f] : {std::pair{"stills per shot, from the shots scan", &quick},
                                 std::pair{"stills per shot, from every frame", &every}}) {
        std::printf("  %-40s %6.2f s CPU %6.1fx real time  %5lld frames read  %5.2fx ffmpeg scene's CPU\n", who,
                    f->seconds, frames / f->seconds / kRate, f->read, f->seconds / ffmpegScene);
    }
    std::printf("  %zu stills; %d the same frame either way\n", quick.stills.size(), same);
}

// ffmpeg on one thread, pinned to core 0, over the VOB files (in order).
Figures Ffmpeg(const QStringList& vobs, const QString& filter, const QRegularExpression& cut)
{
    Figures best;
    for (int pass = 0; pass < kPasses; ++pass) {
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        const double cpu = figures::ChildCpuSeconds();
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("taskset"),
                {"-c", "0", "ffmpeg", "-nostdin", "-hide_banner", "-threads", "1", "-filter_threads", "1", "-i",
                 "concat:" + vobs.join(u'|'), "-an", "-vf", filter, "-f", "null", "-"});
        p.waitForFinished(-1);
        const double seconds = figures::ChildCpuSeconds() - cpu;
        const double wall = clock.nsecsElapsed() / 1e9;
        const QString out = QString::fromUtf8(p.readAll());
        const int cuts = int(out.count(cut));
        if (pass == 0 || seconds < best.seconds)
            best = {seconds, wall, cuts, {}};
    }
    return best;
}

QStringList Vobs(const QString& disc)
{
    QStringList vobs;
    for (int i = 1; i <= 9; ++i) {
        const QString vob = QStringLiteral("%1/VIDEO_TS/VTS_01_%2.VOB").arg(disc).arg(i);
        if (QFile::exists(vob))
            vobs << vob;
    }
    return vobs;
}

void Line(const char* who, const Figures& f, qint64 frames, double ffmpegScene)
{
    const double fps = frames / f.seconds;
    std::printf("  %-40s %6.2f s CPU (%6.2f s wall) %6.0f fps %6.1fx real time  %3d cuts  %5.2fx ffmpeg scene's CPU\n",
                who, f.seconds, f.wall, fps, fps / kRate, f.cuts, f.seconds / ffmpegScene);
}

const QRegularExpression kShowinfo(QStringLiteral("Parsed_showinfo.*pts_time"));
const QString kScene = QStringLiteral("select='gt(scene,0.3)',showinfo");

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--profile") {
        qint64 frames = 0;
        const Figures ours = Framelift(QString::fromLocal8Bit(argv[2]), &frames);
        Line("framelift (shots scan + shots)", ours, frames, ours.seconds);
        return frames > 0 ? 0 : 1;
    }
    if (argc > 2 && QByteArray(argv[1]) == "--scan") {
        // The shot detection alone, on a disc given.
        const QString disc = QString::fromLocal8Bit(argv[2]);
        qint64 frames = 0;
        const Figures ours = Framelift(disc, &frames);
        if (frames == 0)
            return 1;
        const Figures every = Framelift(disc, &frames, ScanDepth::EveryFrame);
        const Figures scene = Ffmpeg(Vobs(disc), kScene, kShowinfo);
        Line("framelift (shots scan + shots)", ours, frames, scene.seconds);
        Line("framelift (every frame + shots)", every, frames, scene.seconds);
        Line("ffmpeg select='gt(scene,0.3)'", scene, frames, scene.seconds);
        for (const Figures* f : {&ours, &every}) {
            std::printf("  cuts:");
            for (const qint64 at : f->at)
                std::printf(" %lld", at);
            std::printf("\n");
        }
        std::printf("  the shots scan cuts %s the scan of every frame does\n", ours.at == every.at ? "where" : "NOT where");
        return 0;
    }
    // --shots-only: the shot detection and the stills, without the 2-hour title.
    const bool sheet = !(argc > 1 && QByteArray(argv[1]) == "--shots-only");
    if (!sheet) {
        --argc;
        ++argv;
    }
    QTemporaryDir temporary;
    const QString work = argc > 1 ? QDir(argv[1]).absolutePath() : temporary.path();
    QDir().mkpath(work);
    if (!QFile::exists(work + "/film12/VIDEO_TS/VTS_01_0.IFO")
        || (sheet && !QFile::exists(work + "/long/VIDEO_TS/VTS_01_0.IFO"))) {
        std::printf("authoring a %d-minute film-like title%s in %s ...\n", kShots * kShotSeconds / 60,
                    sheet ? " and a 2-hour one" : "", qPrintable(work));
        if (!Author(work, sheet)) {
            std::printf("authoring failed\n");
            return 1;
        }
    }

    // The title as ffmpeg's DVD target codes it, and as a disc's encoder does.
    auto film = [&](const QString& name, const char* how) {
        std::printf("Shot detection over a %d s film-like PAL title (%d cuts made) %s, one core, least CPU time of %d:\n",
                    kShots * kShotSeconds, kShots - 1, how, kPasses);
        qint64 frames = 0;
        KeyPictures(work + name);
        const Figures ours = Framelift(work + name, &frames);
        if (frames == 0)
            return false;
        const Figures every = Framelift(work + name, &frames, ScanDepth::EveryFrame);
        const QStringList vobs = Vobs(work + name);
        const Figures scene = Ffmpeg(vobs, kScene, kShowinfo);
        Line("framelift (shots scan + shots)", ours, frames, scene.seconds);
        Line("framelift (every frame + shots)", every, frames, scene.seconds);
        Line("ffmpeg select='gt(scene,0.3)',showinfo", scene, frames, scene.seconds);
        Line("ffmpeg scdet=threshold=10", Ffmpeg(vobs, "scdet=threshold=10", QRegularExpression("lavfi.scd.time")),
             frames, scene.seconds);
        Line("ffmpeg decoding alone (-f null)", Ffmpeg(vobs, "null", QRegularExpression("$^")), frames, scene.seconds);
        int made = 0;
        QStringList extra;
        for (const qint64 f : ours.at) {
            if (f % (kShotSeconds * 25) == 0)
                ++made;
            else
                extra << QString::number(f);
        }
        std::printf("  framelift's cuts: %d at the %d made, %d elsewhere (%s); %s the scan of every frame cuts\n", made,
                    kShots - 1, int(extra.size()), qPrintable(extra.mid(0, 20).join(u' ')),
                    ours.at == every.at ? "where" : "NOT where");
        std::printf("  target: at least 150x real time on one core (CPU time): %s\n",
                    frames / ours.seconds / kRate >= 150 ? "met" : "NOT met");
        StillLines(work + name, frames, scene.seconds);
        return true;
    };
    if (!film(QStringLiteral("/film"), "coded by ffmpeg's DVD target (groups of 15, open, an I picture at each scene change)")
        || !film(QStringLiteral("/film12"), "coded as a disc's encoder does (closed groups of 12)"))
        return 1;

    // The same on the test disc of shots (flat pictures, a low bit rate).
    const QString shots = QStringLiteral(FRAMELIFT_FIXTURE_DIR "/shots");
    if (QFile::exists(shots + "/VIDEO_TS/VTS_01_1.VOB")) {
        std::printf("Shot detection over the 20 s test disc of shots (4 cuts made), one core:\n");
        qint64 shotFrames = 0;
        const Figures onShots = Framelift(shots, &shotFrames);
        if (shotFrames > 0) {
            const Figures shotScene = Ffmpeg(Vobs(shots), kScene, kShowinfo);
            Line("framelift (shots scan + shots)", onShots, shotFrames, shotScene.seconds);
            Line("ffmpeg select='gt(scene,0.3)',showinfo", shotScene, shotFrames, shotScene.seconds);
        }
    }

    if (!sheet)
        return 0;
    std::printf("Contact sheet (4 x 5, spread evenly) of a 2-hour PAL title, both cores, the program timed from outside:\n");
    double best = -1;
    QString said;
    for (int pass = 0; pass < 3; ++pass) {
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        p.start(QStringLiteral(FRAMELIFT_PROGRAM_DIR "/framelift"),
                {"--contact-sheet", work + "/long", "--title", "1", "--out", work + "/sheet.png"});
        p.waitForFinished(-1);
        const double seconds = clock.nsecsElapsed() / 1e9;
        said = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (p.exitCode() != 0) {
            std::printf("  failed: %s\n", qPrintable(said));
            return 1;
        }
        if (best < 0 || seconds < best)
            best = seconds;
    }
    std::printf("  %s\n  %.2f s (target at most 30 s: %s)\n", qPrintable(said), best, best <= 30 ? "met" : "NOT met");
    return 0;
}
