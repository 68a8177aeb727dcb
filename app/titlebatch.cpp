#include "app/titlebatch.h"

#include "capture/foldernumbering.h"
#include "capture/imagewriter.h"
#include "playback/snapshotoptions.h"
#include "system/filenames.h"
#include "system/pathbytes.h"

#include <dirent.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace framelift {

namespace {
// What a run's writer may keep queued: about ten PAL frames, five per worker.
constexpr qint64 kBatchByteBudget = 16ll << 20;
} // namespace

QString TitleFolderName(int title)
{
    return SafeFolderName(QStringLiteral("Title %1").arg(title, 2, 10, QLatin1Char('0')));
}

int ForEachTitle(const TitleBatch& batch,
                 const std::function<int(const OpenedTitle& opened, const QString& folder, bool& stop)>& save)
{
    int status = 0;
    const auto note = [&status](int s) {
        if (status == 0)
            status = s;
    };
    bool stop = false;
    for (const QString& source : batch.sources) {
        OpenedTitle opened = batch.title > 0 ? OpenTitle(source, batch.title) : OpenDisc(source);
        if (opened.status != 0) {
            note(opened.status);
            continue;
        }
        QString discFolder = batch.outFolder;
        if (batch.sources.size() > 1)
            discFolder += u'/' + ImageFolderName(DiscLabel(opened.source));
        std::vector<int> titles;
        if (batch.title > 0) {
            titles.push_back(batch.title);
        } else {
            for (const TitleInfo& t : opened.structure.titles)
                titles.push_back(t.number);
        }
        for (const int number : titles) {
            opened.title = opened.structure.Title(number);
            QString folder = discFolder;
            if (batch.title == 0)
                folder += u'/' + TitleFolderName(number);
            // The image folder is made by the writer with its parent; the
            // levels above it here, so --out itself keeps that rule.
            CaptureFailure failure;
            if ((folder != batch.outFolder && !MakeImageFolder(batch.outFolder, &failure))
                || (discFolder != batch.outFolder && folder != discFolder && !MakeImageFolder(discFolder, &failure))) {
                note(Failure(SaveFailureText(failure)));
                return status;
            }
            note(save(opened, folder, stop));
            if (stop)
                return status;
        }
    }
    return status;
}

std::vector<ImageOfTitle> ImagesOfTitle(const QString& folder, const QString& discLabel, int title, ImageFormat format,
                                        const QString& prefix)
{
    const QString extension = ImageExtension(format);
    std::vector<ImageOfTitle> images;
    // Listed by the names' own bytes, which need not be UTF-8.
    DIR* dir = ::opendir(PathBytes(folder).constData());
    if (!dir)
        return images; // no folder yet: nothing saved
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = PathFromBytes(entry->d_name);
        if (!name.startsWith(u'.') && name.endsWith(extension) && (prefix.isEmpty() || ImageNumberOf(name, prefix) > 0))
            names << name;
    }
    ::closedir(dir);
    for (const QString& name : names) {
        // Only regular files are read (ReadOwnFile): a FIFO by such a name holds nothing up.
        const QString path = folder + u'/' + name;
        ImageMetadata metadata = ReadImageFileMetadata(path);
        if (MetadataValue(metadata, QStringLiteral("Framelift Disc")) == discLabel
            && MetadataValue(metadata, QStringLiteral("Framelift Title")) == QString::number(title))
            images.push_back({path, std::move(metadata)});
    }
    return images;
}

std::set<qint64> FramesAlreadySaved(const QString& folder, const QString& discLabel, int title, ImageFormat format)
{
    std::set<qint64> frames;
    for (const ImageOfTitle& image : ImagesOfTitle(folder, discLabel, title, format)) {
        bool ok = false;
        const qint64 frame = MetadataValue(image.metadata, QStringLiteral("Framelift Frame")).toLongLong(&ok);
        if (ok && frame >= 0)
            frames.insert(frame);
    }
    return frames;
}

JobOutcome RunFrameJob(const FrameJobPlan& plan, EndSignals& endSignals, ImageManifest& manifest,
                       const std::function<void(const FrameJobProgress&)>& progress)
{
    JobOutcome outcome;
    {
        // Saving is all this run does: the encoders need not give way to anything.
        ImageWriter writer(8, ImageWriter::DefaultWorkers, nullptr, ImageWriter::Priority::Normal);
        // Nothing else reads the frames: a few waiting per worker keep both
        // encoding, and every frame more is memory touched once for nothing.
        writer.setByteBudget(kBatchByteBudget);
        // Called on the writer's thread right after the image got its name,
        // so its line follows it at once, whatever ends the run; the writer
        // is gone (its threads joined) before the manifest is asked about.
        QObject::connect(
            &writer, &ImageWriter::imageSaved, &writer,
            [&manifest](const QString& path, const FrameInfo&) { manifest.Add(path); }, Qt::DirectConnection);
        FrameJob job(writer, plan);
        QObject::connect(&job, &FrameJob::progressed, &job, progress);
        QObject::connect(&job, &FrameJob::finished, &job, [&outcome](const FrameJobResult& r) {
            outcome.result = r;
            QCoreApplication::quit();
        });
        QObject::connect(&endSignals, &EndSignals::EndRequested, &job, [&outcome, &job] {
            outcome.interrupted = true;
            job.Cancel(); // what was handed over is still saved whole
        });
        if (endSignals.Received()) {
            outcome.interrupted = true;
            job.Cancel();
        }
        job.Start();
        QCoreApplication::exec();
    }
    return outcome;
}

void BatchTotals::Add(const FrameJobResult& result)
{
    ++titles;
    saved += result.saved;
    skipped += result.skipped;
}

void BatchTotals::SayTotal(const QString& what) const
{
    if (titles > 1)
        Say(QStringLiteral("%1 %2 saved from %3 titles in all").arg(saved).arg(what).arg(titles) + SkippedText(skipped));
}

QString SkippedText(quint64 skipped)
{
    if (skipped == 0)
        return QString();
    return QStringLiteral(", %1 already saved and skipped").arg(skipped);
}

namespace {

// 0, or the failure to end with when a line of the manifest is missing (said).
int ManifestStatus(const ImageManifest& manifest)
{
    const QString problem = manifest.Problem();
    if (problem.isEmpty())
        return 0;
    return Failure(QStringLiteral("the manifest %1 lacks lines: %2").arg(manifest.Path(), problem));
}

} // namespace

int RunTitleBatch(int argc, char** argv, const TitleBatch& batch, const QString& what, const SaveTitle& save)
{
    const std::unique_ptr<QCoreApplication> app = batch.drawsText
        ? std::make_unique<QGuiApplication>(argc, argv)
        : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Framelift"));
    EndSignals endSignals;
    ImageManifest manifest(batch.outFolder);
    BatchTotals totals;
    const int status = ForEachTitle(batch, [&](const OpenedTitle& opened, const QString& folder, bool& stop) {
        return save(opened, folder, endSignals, manifest, totals, stop);
    });
    totals.SayTotal(what);
    const int manifestStatus = ManifestStatus(manifest);
    return status != 0 ? status : manifestStatus;
}

} // namespace framelift
