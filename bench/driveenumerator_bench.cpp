// How long opening the File menu spends listing the optical drives: the
// listing over a fake sysfs tree whose drives are ISO images and empty
// devices, and over this machine's own /sys/class/block.
#include "system/driveenumerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

using namespace framelift;

namespace {

// This lists the drives runs times over the same source and returns the mean microseconds per
// listing. *drives keeps the count from the last run.
double MicrosecondsPerListing(const DriveSource& source, int runs, int* drives)
{
    QStringList captions;
    QStringList names;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        *drives = ListOpticalDrives(captions, names, QStringLiteral("<Please insert a DVD>"), source);
    return double(timer.nsecsElapsed()) / 1000.0 / runs;
}

// Parent folders are made first. When the open fails, nothing is written and nothing is reported.
void Touch(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString sys = tmp.filePath("sys");
    const QString dev = tmp.filePath("dev");
    QDir().mkpath(dev);

    QString iso;
    // The image is built only when genisoimage is found. Otherwise iso stays empty, all four sr
    // nodes become empty files, and the label timing is skipped.
    if (!QStandardPaths::findExecutable("genisoimage").isEmpty()) {
        Touch(tmp.filePath("content/readme.txt"), "a disc\n");
        iso = tmp.filePath("movie.iso");
        QProcess::execute("genisoimage", {"-quiet", "-udf", "-V", "MOVIE", "-o", iso,
                                          tmp.filePath("content")});
    }
    // Two drives with discs, two empty ones, and a dozen other block devices.
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("sr%1").arg(i);
        // Type 5 is the SCSI CD/DVD device type, against 0 for the twelve sd disks made below.
        Touch(sys + "/" + name + "/device/type", "5\n");
        // sr0 and sr1 link to the image as drives with a disc, while sr2 and sr3 are empty device
        // files.
        if (i < 2 && QFile::exists(iso))
            QFile::link(iso, dev + "/" + name);
        else
            Touch(dev + "/" + name, QByteArray());
    }
    for (int i = 0; i < 12; ++i)
        Touch(sys + QStringLiteral("/sd%1/device/type").arg(QChar('a' + i)), "0\n");

    int drives = 0;
    // The fake tree is listed 2000 times, and the empty source at 375 lists this machine's tree
    // 200 times.
    const double fake = MicrosecondsPerListing({sys, dev}, 2000, &drives);
    std::printf("fake tree, %d optical drives (2 with discs) among 16 devices: %.1f us per listing\n",
                drives, fake);

    const double real = MicrosecondsPerListing({}, 200, &drives);
    std::printf("this machine's /sys/class/block, %d optical drives: %.1f us per listing\n",
                drives, real);

    bool ok = false;
    QElapsedTimer timer;
    timer.start();
    const int runs = 2000;
    // The loop and the print are both guarded on iso, so with no image neither runs.
    for (int i = 0; i < runs && !iso.isEmpty(); ++i)
        ReadVolumeLabel(iso, &ok);
    if (!iso.isEmpty())
        std::printf("volume label of a UDF/ISO 9660 image: %.1f us per read\n",
                    double(timer.nsecsElapsed()) / 1000.0 / runs);
    return 0;
}
