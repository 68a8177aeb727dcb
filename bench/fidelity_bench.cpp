// How close an exact still comes to the picture the disc was made from,
// against ffmpeg, in the same run:
//  - authors a PAL disc of ffmpeg's testsrc2 pattern (250 frames, 4:3);
//  - the reference for frames 50, 137 and 213 is the source frame itself,
//    scaled to the square-pixel 768x576 with Lanczos, accurate rounding and
//    full chroma interpolation;
//  - Framelift's still of each frame is saved by `framelift --save-range`
//    (the program itself), ffmpeg's by decoding the title's VOB and scaling
//    to the same size with its default scaler;
//  - both are compared with the reference by ffmpeg's psnr and ssim filters
//    (PSNR average in dB, SSIM All), printed side by side;
//  - and the range save of the whole title, PNG, against ffmpeg on one
//    thread (`ffmpeg -threads 1 -i VOB -vf scale=768:576 out%05d.png`), the
//    best of three runs each: frames a second and the ratio.
//
//   fidelity_bench [framelift]   another build of the program (to measure a
//                                change against the one before it)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kFrames = 250;
const int kStills[] = {50, 137, 213};

// Runs a program to its end; its standard error (empty when it said
// nothing), or a null string when it failed.
QString Run(const QString& program, const QStringList& args, double* seconds = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return QString();
    }
    if (seconds)
        *seconds = clock.nsecsElapsed() / 1e9;
    // Empty, never null, when it said nothing: null means it failed.
    const QString said = QString::fromLocal8Bit(p.readAllStandardError());
    return said.isNull() ? QStringLiteral("") : said;
}

QString Ffmpeg(const QStringList& args, double* seconds = nullptr)
{
    return Run(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-hide_banner", "-y"} + args, seconds);
}

bool AuthorDisc(const QString& folder)
{
    const QString mpg = folder + "/testsrc2.mpg";
    if (Ffmpeg({"-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=s=720x576:r=25,setsar=16/15", "-frames:v",
                QString::number(kFrames), "-target", "pal-dvd", "-aspect", "4:3", "-b:v", "6000k", "-an", mpg})
            .isNull())
        return false;
    QProcess dvdauthor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VIDEO_FORMAT", "PAL");
    dvdauthor.setProcessEnvironment(env);
    for (const QStringList& args : {QStringList{"-o", folder + "/disc", "-t", "-v", "pal+4:3", mpg},
                                    QStringList{"-o", folder + "/disc", "-T"}}) {
        dvdauthor.start("dvdauthor", args);
        if (!dvdauthor.waitForFinished(60000) || dvdauthor.exitCode() != 0) {
            std::fprintf(stderr, "dvdauthor failed: %s\n", dvdauthor.readAllStandardError().constData());
            return false;
        }
    }
    return true;
}

struct Score {
    double psnr = 0, ssim = 0;
};

Score Compare(const QString& image, const QString& reference)
{
    const QString out = Ffmpeg({"-i", image, "-i", reference, "-lavfi",
                                "[0]split[a0][a1];[1]split[b0][b1];[a0][b0]psnr;[a1][b1]ssim", "-f", "null", "-"});
    Score s;
    const QRegularExpressionMatch psnr = QRegularExpression(R"(PSNR .*average:([0-9.]+))").match(out);
    const QRegularExpressionMatch ssim = QRegularExpression(R"(SSIM .*All:([0-9.]+))").match(out);
    if (psnr.hasMatch())
        s.psnr = psnr.captured(1).toDouble();
    if (ssim.hasMatch())
        s.ssim = ssim.captured(1).toDouble();
    return s;
}

// The best of three runs, each into an empty folder.
double Best(const QString& program, const QStringList& args, const QString& folder)
{
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        double seconds = 0;
        if (Run(program, args, &seconds).isNull())
            return 0;
        if (i == 0 || seconds < best)
            best = seconds;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString framelift = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(FRAMELIFT_PROGRAM_DIR "/framelift");
    QTemporaryDir scratch;
    const QString dir = scratch.path();
    std::printf("authoring the testsrc2 disc (%d frames)...\n", kFrames);
    if (!AuthorDisc(dir))
        return 1;
    const QString disc = dir + "/disc";
    const QString vob = disc + "/VIDEO_TS/VTS_01_1.VOB";

    std::printf("\nStills against the source frame (lanczos, accurate rounding, full chroma), 768x576\n");
    std::printf("%-7s %22s %22s\n", "frame", "Framelift PSNR / SSIM", "ffmpeg PSNR / SSIM");
    Score sumF, sumM;
    for (const int n : kStills) {
        const QString reference = QStringLiteral("%1/ref%2.png").arg(dir).arg(n);
        const QString select = QStringLiteral("select=eq(n\\,%1)").arg(n);
        Ffmpeg({"-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=s=720x576:r=25", "-vf",
                select + ",scale=768:576:flags=lanczos+accurate_rnd+full_chroma_int,format=rgb24", "-frames:v", "1",
                "-update", "1", reference});
        const QString ours = QStringLiteral("%1/framelift%2").arg(dir).arg(n);
        Run(framelift, {"--save-range", disc, "--title", "1", "--from", QString::number(n), "--to", QString::number(n),
                        "--out", ours, "--prefix", "F_"});
        const QString theirs = QStringLiteral("%1/ffmpeg%2.png").arg(dir).arg(n);
        Ffmpeg({"-loglevel", "error", "-i", vob, "-vf", select + ",scale=768:576,format=rgb24", "-frames:v", "1",
                "-update", "1", theirs});
        const Score f = Compare(ours + "/F_00001.png", reference);
        const Score m = Compare(theirs, reference);
        std::printf("%-7d %13.2f / %.4f %13.2f / %.4f\n", n, f.psnr, f.ssim, m.psnr, m.ssim);
        sumF.psnr += f.psnr / 3;
        sumF.ssim += f.ssim / 3;
        sumM.psnr += m.psnr / 3;
        sumM.ssim += m.ssim / 3;
    }
    std::printf("%-7s %13.2f / %.4f %13.2f / %.4f\n", "mean", sumF.psnr, sumF.ssim, sumM.psnr, sumM.ssim);

    std::printf("\nRange save of the whole title (%d frames), PNG, best of three\n", kFrames);
    const double ours = Best(framelift,
                             {"--save-range", disc, "--title", "1", "--from", "0", "--to", QString::number(kFrames - 1),
                              "--out", dir + "/range", "--prefix", "R_"},
                             dir + "/range");
    const double theirs = Best(QStringLiteral("ffmpeg"),
                               {"-nostdin", "-loglevel", "error", "-threads", "1", "-i", vob, "-vf", "scale=768:576",
                                dir + "/ffrange/out%05d.png"},
                               dir + "/ffrange");
    if (ours > 0 && theirs > 0) {
        std::printf("Framelift --save-range %6.2f s  %7.1f frames/s\n", ours, kFrames / ours);
        std::printf("ffmpeg -threads 1       %6.2f s  %7.1f frames/s\n", theirs, kFrames / theirs);
        std::printf("Framelift is %.2fx ffmpeg's speed\n", theirs / ours);
    }
    return 0;
}
