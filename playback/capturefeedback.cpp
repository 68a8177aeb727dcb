#include "playback/capturefeedback.h"

#include "capture/capturehost.h"
#include "capture/imagewriter.h"
#include "playback/player.h"
#include "playback/stagewidget.h"
#include "system/ui.h"

#include <QFileInfo>

namespace framelift {

CaptureFeedback::CaptureFeedback(Player& player, const Settings& settings, const LanguageReader& lang,
                                 QObject* parent)
    : QObject(parent)
    , player_(player)
    , settings_(settings)
    , lang_(lang)
{
    // A player without a capture side of its own (a recording fake) has nothing to report.
    if (auto* host = dynamic_cast<CaptureHost*>(&player))
        writer_ = &host->imageWriter();
    if (!writer_)
        return;
    connect(writer_, &ImageWriter::imageSaved, this, [this](const QString& path) { ShowSaved(path); });
    connect(writer_, &ImageWriter::saveFailed, this, &CaptureFeedback::saveFailed);
}

StageWidget* CaptureFeedback::stage() const
{
    return qobject_cast<StageWidget*>(player_.stageWidget());
}

void CaptureFeedback::ShowSaved(const QString& path)
{
    if (StageWidget* s = stage())
        s->showNotice(QFileInfo(path).fileName(), NoticeMs);
}

void CaptureFeedback::ShowCounts(quint64 saved, quint64 waiting)
{
    if (StageWidget* s = stage())
        s->showNotice(lang_.Text(QStringLiteral("120")) + u' ' + QString::number(saved) + QStringLiteral("   ")
                          + lang_.Text(QStringLiteral("121")) + u' ' + QString::number(waiting),
                      0);
}

void CaptureFeedback::Clear()
{
    if (StageWidget* s = stage())
        s->showNotice(QString(), 0);
}

QString CaptureFeedback::FailureText(const CaptureFailure& failure) const
{
    QString reason;
    switch (failure.problem) {
    case SaveProblem::DiskFull: reason = lang_.Text(QStringLiteral("112")); break;
    case SaveProblem::NoPermission: reason = lang_.Text(QStringLiteral("113")); break;
    case SaveProblem::FolderMissing: reason = lang_.Text(QStringLiteral("114")); break;
    case SaveProblem::NotAFolder: reason = lang_.Text(QStringLiteral("115")); break;
    case SaveProblem::FolderMoved: reason = lang_.Text(QStringLiteral("116")); break;
    case SaveProblem::NumbersUsedUp: reason = lang_.Text(QStringLiteral("117")); break;
    case SaveProblem::BadName: reason = lang_.Text(QStringLiteral("118")); break;
    case SaveProblem::NoPicture: reason = lang_.Text(QStringLiteral("119")); break;
    case SaveProblem::Other: reason = failure.detail; break;
    }
    return lang_.Text(QStringLiteral("110")) + u'\n' + lang_.Text(QStringLiteral("111")) + u' ' + failure.folder
        + u'\n' + reason;
}

void CaptureFeedback::Report(const CaptureFailure& failure)
{
    const QString text = FailureText(failure);
    QString line = text;
    WriteErrorLog(settings_.Paths, line.replace(u'\n', QStringLiteral(" ")));
    if (writer_)
        writer_->clearFailure();
    ui().message(text, QString(), MsgIcon::Critical);
}

} // namespace framelift
