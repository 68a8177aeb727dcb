#include "app/contactsheetrun.h"

#include "app/endsignals.h"
#include "app/headlessrun.h"
#include "app/titlebatch.h"
#include "capture/contactsheet.h"
#include "capture/foldernumbering.h"
#include "capture/imageencoder.h"
#include "disc/discsource.h"
#include "disc/discstructure.h"
#include "system/ownfile.h"
#include "system/programpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <atomic>
#include <cstdio>
#include <thread>

namespace framelift {

namespace {

// The sheets of a run into a folder are numbered under this name, so runs
// of other discs into the same folder never take each other's name.
const QString kSheetPrefix = QStringLiteral("Contact sheet ");

// The run speaks in its own lines only: Qt's notes about the session it
// draws in (no runtime folder, no fonts configured) are not the user's
// business. What would end it still shows.
void OnlyGraveMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fputs(("framelift: " + text + u'\n').toLocal8Bit().constData(), stderr);
}

SheetPlan PlanOf(const ContactSheetCommand& command, const OpenedTitle& opened)
{
    SheetPlan plan;
    plan.disc = opened.source.path;
    plan.title = opened.title->number;
    plan.discLabel = DiscLabel(opened.source);
    plan.columns = command.columns;
    plan.rows = command.rows;
    plan.fixedRows = command.rowsGiven;
    plan.per = command.per;
    plan.crop = command.crop;
    plan.reader.deinterlace = PreferredDeinterlace(ProgramPaths::Detect(QCoreApplication::applicationDirPath()));
    return plan;
}

struct MadeSheet {
    SheetResult sheet;
    bool interrupted = false;
};

// Makes the sheet on a thread of its own, so an interrupt is heard meanwhile.
MadeSheet MakeSheet(const SheetPlan& plan, EndSignals& endSignals)
{
    MadeSheet made;
    if (endSignals.Received()) {
        made.interrupted = true;
        made.sheet.cancelled = true;
        return made;
    }
    std::atomic<bool> cancel{false};
    QObject context; // outlives the thread (joined below) and every call queued to it
    QObject::connect(&endSignals, &EndSignals::EndRequested, &context, [&] {
        made.interrupted = true;
        cancel = true;
    });
    SheetResult sheet;
    std::thread maker([&] {
        sheet = MakeContactSheet(plan, &cancel);
        QMetaObject::invokeMethod(&context, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    maker.join();
    made.sheet = std::move(sheet);
    return made;
}

QString SavedText(const SheetResult& sheet, int title, const QString& path)
{
    return QStringLiteral("contact sheet of %1 tiles of title %2 saved as %3 (%4x%5)")
        .arg(sheet.frames.size())
        .arg(title)
        .arg(path)
        .arg(sheet.image.width())
        .arg(sheet.image.height());
}

// 0, or the failure to end with when tiles of the sheet could not be read (said).
int UnreadStatus(const SheetResult& sheet)
{
    if (sheet.unread.empty())
        return 0;
    std::vector<FrameGap> gaps;
    for (const qint64 f : sheet.unread)
        gaps.push_back({f, f});
    return Failure(QStringLiteral("the tiles at %1 could not be read: they are left dark").arg(GapList(gaps)));
}

// True when metadata is a sheet's with every tile read ("-" marks a tile
// that could not be): a sheet with gaps is not one done, and is made again.
bool WholeSheet(const ImageMetadata& metadata)
{
    const QString frames = MetadataValue(metadata, QStringLiteral("Framelift Frames"));
    return !frames.isEmpty() && !frames.split(u' ').contains(QStringLiteral("-"));
}

// The sheet of one title into folder, under the next name of kSheetPrefix,
// with its manifest line; skipped when a whole sheet of that title of the
// disc is already there in the format.
int SaveSheetIntoFolder(const ContactSheetCommand& command, const OpenedTitle& opened, const QString& folder,
                        EndSignals& endSignals, ImageManifest& manifest, BatchTotals& totals, bool& stop)
{
    const SheetPlan plan = PlanOf(command, opened);
    ++totals.titles;
    for (const ImageOfTitle& image : ImagesOfTitle(folder, plan.discLabel, plan.title, command.format, kSheetPrefix)) {
        if (WholeSheet(image.metadata)) {
            ++totals.skipped;
            Say(QStringLiteral("the contact sheet of title %1 is already saved as %2: skipped")
                    .arg(plan.title)
                    .arg(image.path));
            return 0;
        }
    }
    const MadeSheet made = MakeSheet(plan, endSignals);
    const SheetResult& sheet = made.sheet;
    if (sheet.cancelled) {
        stop = true;
        return Failure(QStringLiteral("%1: no sheet of title %2 of %3 saved")
                           .arg(made.interrupted ? QStringLiteral("interrupted") : QStringLiteral("cancelled"))
                           .arg(plan.title)
                           .arg(plan.disc));
    }
    if (!sheet.ok())
        return Failure(QStringLiteral("no contact sheet of title %1 of %2: %3")
                           .arg(plan.title)
                           .arg(plan.disc, DiscFailureText(sheet.error, sheet.detail)));
    const QByteArray bytes = EncodeImage(command.format, sheet.image, QSize(), sheet.metadata);
    if (bytes.isEmpty())
        return Failure(QStringLiteral("the contact sheet of title %1 cannot be encoded").arg(plan.title));
    // Written whole under a hidden name, then given the next free number:
    // never over another run's sheet.
    CaptureFailure failure;
    FolderNumbering::Pending pending = FolderNumbering::writeTemporary(folder, bytes, failure);
    QString path;
    if (pending.valid())
        path = FolderNumbering().commit(pending, kSheetPrefix, command.format, failure);
    if (path.isEmpty()) {
        stop = true; // the next title would go to the same disk
        return Failure(SaveFailureText(failure));
    }
    manifest.Add(path);
    ++totals.saved;
    Say(SavedText(sheet, plan.title, path));
    return UnreadStatus(sheet);
}

} // namespace

int RunContactSheet(int argc, char** argv, const ContactSheetCommand& command)
{
    // The text is drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(OnlyGraveMessages);
    if (command.IntoFolder()) {
        TitleBatch batch{command.sources, command.title, command.outFolder};
        batch.drawsText = true;
        return RunTitleBatch(argc, argv, batch, QStringLiteral("contact sheets"),
                             [&](const OpenedTitle& opened, const QString& folder, EndSignals& endSignals,
                                 ImageManifest& manifest, BatchTotals& totals, bool& stop) {
                                 return SaveSheetIntoFolder(command, opened, folder, endSignals, manifest, totals,
                                                            stop);
                             });
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Framelift"));
    EndSignals endSignals;
    const OpenedTitle opened = OpenTitle(command.sources.value(0), command.title);
    if (!opened.ok())
        return opened.status;
    const MadeSheet made = MakeSheet(PlanOf(command, opened), endSignals);
    const SheetResult& sheet = made.sheet;
    if (sheet.cancelled)
        return Failure(made.interrupted ? QStringLiteral("interrupted: no sheet saved") : QStringLiteral("cancelled"));
    if (!sheet.ok())
        return Failure(DiscFailureText(sheet.error, sheet.detail));
    const QByteArray bytes = EncodeImage(command.format, sheet.image, QSize(), sheet.metadata);
    const QString folder = QFileInfo(command.outFile).absolutePath();
    QString reason;
    if (bytes.isEmpty())
        reason = QStringLiteral("the image cannot be encoded");
    else if (!QDir().mkpath(folder))
        reason = QStringLiteral("the folder %1 cannot be made").arg(folder);
    if (!reason.isEmpty() || !ReplaceOwnFile(command.outFile, bytes, &reason))
        return Failure(QStringLiteral("the contact sheet cannot be saved as %1: %2").arg(command.outFile, reason));
    Say(SavedText(sheet, command.title, command.outFile));
    return UnreadStatus(sheet);
}

} // namespace framelift
