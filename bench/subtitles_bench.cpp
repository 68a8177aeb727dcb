// What burning subtitles into stills costs `framelift --save-range`: the
// same range saved with and without `--subtitles 1`, in the same run, on
// the test discs with a subtitle stream:
//   subs.iso title 1, frames 0-299: a subtitle over 38 of the 300 frames;
//   nav.iso title 1, frames 0-299: a subtitle over every frame.
// Each figure is the best of five runs, with and without taking turns (other
// work on the machine only ever slows a run down). The peer, in the same
// run: ffmpeg burning the same stream in while it saves the same frames
// as PNG at the square-pixel size on one thread:
//   ffmpeg -threads 1 -i VTS_01_1.VOB -filter_complex "[0:v][0:s:0]overlay,scale=768:576" out%05d.png
// The target: with subtitles at most 10 % slower than without.
//
//   subtitles_bench [fixture folder]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct Run {
    double seconds = 0;
    int images = 0;
    bool ok = false;
};

Run RunProgram(const QString& program, const QStringList& args, const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    Run r;
    r.ok = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.images = int(QDir(folder).entryList(QDir::Files).size());
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString fixtures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(FRAMELIFT_FIXTURE_DIR);
    const QString program = QStringLiteral(FRAMELIFT_PROGRAM_DIR "/framelift");
    QTemporaryDir scratch;
    const QString out = scratch.filePath("out");
    constexpr int kRounds = 5;
    constexpr int kFrames = 300;
    bool allOk = true;
    std::printf("save-range of title 1, frames 0-%d, PNG; best of %d\n", kFrames - 1, kRounds);
    for (const char* disc : {"subs", "nav"}) {
        const QString iso = fixtures + u'/' + QLatin1String(disc) + QStringLiteral(".iso");
        const QStringList base{"--save-range", iso, "--title", "1", "--from", "0", "--to", QString::number(kFrames - 1),
                               "--out", out};
        double plain = 1e9, burnt = 1e9, peer = 1e9;
        bool ok = true;
        for (int i = 0; i < kRounds; ++i) {
            const Run a = RunProgram(program, base, out);
            const Run b = RunProgram(program, base + QStringList{"--subtitles", "1"}, out);
            ok = ok && a.ok && b.ok && a.images == kFrames && b.images == kFrames;
            plain = std::min(plain, a.seconds);
            burnt = std::min(burnt, b.seconds);
        }
        for (int i = 0; i < kRounds; ++i) {
            const Run f = RunProgram(
                QStringLiteral("ffmpeg"),
                {"-nostdin", "-loglevel", "error", "-threads", "1", "-i",
                 fixtures + u'/' + QLatin1String(disc) + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"), "-filter_complex",
                 "[0:v][0:s:0]overlay,scale=768:576", "-frames:v", QString::number(kFrames), out + "/out%05d.png"},
                out);
            if (f.ok)
                peer = std::min(peer, f.seconds);
        }
        allOk = allOk && ok;
        const double ratio = burnt / plain;
        std::printf("%-5s without %.3f s (%.0f frames/s), with subtitles %.3f s (%.0f frames/s): ratio %.3f "
                    "(target <= 1.10: %s)%s\n",
                    disc, plain, kFrames / plain, burnt, kFrames / burnt, ratio, ratio <= 1.10 ? "met" : "MISSED",
                    ok ? "" : "  [a run failed or saved the wrong count]");
        if (peer < 1e9)
            std::printf("%-5s peer: ffmpeg burning the stream in, 1 thread: %.3f s (%.0f frames/s), Framelift with "
                        "subtitles %.2fx its speed\n",
                        disc, peer, kFrames / peer, peer / burnt);
        else
            std::printf("%-5s peer: ffmpeg could not burn the stream in\n", disc);
    }
    return allOk ? 0 : 1;
}
