/*
 * Turns the image writer's signals into notices on the player's stage, and a failed save into one
 * log line and one message. ShowSaved, ShowCounts and EndCounts share counts_ and countedName_:
 * while counts_ is not empty, each saved name joins the counts and the notice is shown with 0,
 * which the header describes as staying until replaced or cleared. EndCounts gives that notice
 * NoticeMs and starts endTimer_, whose timeout empties both strings. Report builds its text with
 * FailureText, logs it, releases the writer's failure, then shows the message.
 */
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
    // Single-shot for NoticeMs; when it fires, the ended capture's counts and last name are
    // forgotten, so the next saved image shows alone again.
    endTimer_.setSingleShot(true);
    endTimer_.setInterval(NoticeMs);
    connect(&endTimer_, &QTimer::timeout, this, [this] {
        counts_.clear();
        countedName_.clear();
    });
    if (!writer_)
        return;
    // saveFailed is passed on as this object's own signal, so the listener can switch capture off
    // before calling Report.
    connect(writer_, &ImageWriter::imageSaved, this, [this](const QString& path) { ShowSaved(path); });
    connect(writer_, &ImageWriter::saveFailed, this, &CaptureFeedback::saveFailed);
}

StageWidget* CaptureFeedback::stage() const
{
    // Null when the player's stage widget is not a StageWidget; every caller then shows nothing.
    return qobject_cast<StageWidget*>(player_.stageWidget());
}

void CaptureFeedback::ShowSaved(const QString& path)
{
    StageWidget* s = stage();
    if (!s)
        return;
    if (counts_.isEmpty()) {
        s->showNotice(QFileInfo(path).fileName(), NoticeMs);
        return;
    }
    countedName_ = QFileInfo(path).fileName();
    // While an ended capture's counts still show (timer running), the combined notice gets
    // NoticeMs; during a running capture, 0 keeps it until the next change.
    s->showNotice(countedName_ + QStringLiteral("   ") + counts_, endTimer_.isActive() ? NoticeMs : 0);
}

void CaptureFeedback::ShowCounts(quint64 saved, quint64 waiting)
{
    // A new capture's counts must not be cleared by the timer of an earlier one ending.
    endTimer_.stop();
    counts_ = lang_.Text(QStringLiteral("120")) + u' ' + QString::number(saved) + QStringLiteral("   ")
        + lang_.Text(QStringLiteral("121")) + u' ' + QString::number(waiting);
    if (StageWidget* s = stage())
        s->showNotice(countedName_.isEmpty() ? counts_ : countedName_ + QStringLiteral("   ") + counts_, 0);
}

void CaptureFeedback::EndCounts()
{
    // Nothing to end, or already ending: a second call does not restart the timer.
    if (counts_.isEmpty() || endTimer_.isActive())
        return;
    // Shows the current text again, now with a time limit, so it goes after NoticeMs.
    if (StageWidget* s = stage())
        s->showNotice(s->notice(), NoticeMs);
    // The names of the last images may still come: they show with the
    // counts until the notice goes.
    endTimer_.start();
}

void CaptureFeedback::Clear()
{
    endTimer_.stop();
    counts_.clear();
    countedName_.clear();
    if (StageWidget* s = stage())
        s->showNotice(QString(), 0);
}

QString CaptureFeedback::FailureText(const CaptureFailure& failure) const
{
    const QString key = SaveProblemKey(failure.problem);
    // A problem with no language key falls back to the failure's own detail.
    const QString reason = key.isEmpty() ? failure.detail : lang_.Text(key);
    return lang_.Text(QStringLiteral("110")) + u'\n' + lang_.Text(QStringLiteral("111")) + u' ' + failure.folder
        + u'\n' + reason;
}

void CaptureFeedback::Report(const CaptureFailure& failure)
{
    const QString text = FailureText(failure);
    QString line = text;
    // The log gets one line with spaces for the newlines; line is a copy because replace changes
    // it in place, so text keeps its line breaks for the message.
    WriteErrorLog(settings_.Paths, line.replace(u'\n', QStringLiteral(" ")));
    if (writer_)
        writer_->clearFailure();
    ui().message(text, QString(), MsgIcon::Critical);
}

} // namespace framelift
