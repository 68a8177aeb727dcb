#include "app/contactsheetrun.h"

#include "app/endsignals.h"
#include "app/headlessrun.h"
#include "capture/contactsheet.h"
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

// The run speaks in its own lines only: Qt's notes about the session it
// draws in (no runtime folder, no fonts configured) are not the user's
// business. What would end it still shows.
void OnlyGraveMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fputs(("framelift: " + text + u'\n').toLocal8Bit().constData(), stderr);
}

} // namespace

int RunContactSheet(int argc, char** argv, const ContactSheetCommand& command)
{
    // The text is drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(OnlyGraveMessages);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Framelift"));
    EndSignals endSignals;

    const OpenedTitle opened = OpenTitle(command.source, command.title);
    if (!opened.ok())
        return opened.status;
    const DiscSource& source = opened.source;

    SheetPlan plan;
    plan.disc = source.path;
    plan.title = command.title;
    plan.discLabel = DiscLabel(source);
    plan.columns = command.columns;
    plan.rows = command.rows;
    plan.fixedRows = command.rowsGiven;
    plan.per = command.per;
    plan.crop = command.crop;
    plan.reader.deinterlace = PreferredDeinterlace(ProgramPaths::Detect(QCoreApplication::applicationDirPath()));

    // Made on a thread of its own, so an interrupt is heard meanwhile.
    std::atomic<bool> cancel{false};
    bool interrupted = false;
    QObject::connect(&endSignals, &EndSignals::EndRequested, &app, [&] {
        interrupted = true;
        cancel = true;
    });
    SheetResult sheet;
    std::thread maker([&] {
        sheet = MakeContactSheet(plan, &cancel);
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    maker.join();

    if (sheet.cancelled)
        return Failure(interrupted ? QStringLiteral("interrupted: no sheet saved") : QStringLiteral("cancelled"));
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
    Say(QStringLiteral("contact sheet of %1 tiles of title %2 saved as %3 (%4x%5)")
            .arg(sheet.frames.size())
            .arg(command.title)
            .arg(command.outFile)
            .arg(sheet.image.width())
            .arg(sheet.image.height()));
    if (!sheet.unread.empty()) {
        std::vector<FrameGap> gaps;
        for (const qint64 f : sheet.unread)
            gaps.push_back({f, f});
        return Failure(QStringLiteral("the tiles at %1 could not be read: they are left dark").arg(GapList(gaps)));
    }
    return 0;
}

} // namespace framelift
