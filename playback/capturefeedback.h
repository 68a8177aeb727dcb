#pragma once
// What the window shows of its captures: the name of every image saved,
// for a few seconds over the picture; the counts of a capture that runs
// (frames saved, frames waiting); and a failed save as one message naming
// the folder and the reason, plus one line in the error log.
#include "capture/capturefailure.h"
#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace framelift {

class ImageWriter;
class Player;
class StageWidget;

class CaptureFeedback : public QObject {
    Q_OBJECT
public:
    static constexpr int NoticeMs = 3000;

    // Listens to the player's image writer when the player has one.
    CaptureFeedback(Player& player, const Settings& settings, const LanguageReader& lang, QObject* parent = nullptr);

    ImageWriter* writer() const { return writer_; }

    // The file name of the image just saved, shown for NoticeMs; while
    // counts are shown, the name goes before them and stays with them.
    void ShowSaved(const QString& path);
    // "Saved n   Waiting m" while a capture of many frames runs; it stays until replaced or cleared.
    void ShowCounts(quint64 saved, quint64 waiting);
    // The capture of many frames ended: its last counts stay for NoticeMs,
    // also beside the names of its last images.
    void EndCounts();
    void Clear();

    // The message for a failure: what happened, the folder, the reason.
    QString FailureText(const CaptureFailure& failure) const;
    // Says it once: one line in the error log, then the message; afterwards
    // the writer takes images again.
    void Report(const CaptureFailure& failure);

signals:
    // A save failed; the listener switches the running capture off before the report.
    void saveFailed(const framelift::CaptureFailure& failure);

private:
    StageWidget* stage() const;

    Player& player_;
    const Settings& settings_;
    const LanguageReader& lang_;
    ImageWriter* writer_ = nullptr;
    QString counts_;      // the counts shown; empty while none are
    QString countedName_; // the last image named while counts are shown
    QTimer endTimer_;     // runs while the counts of an ended capture still show
};

} // namespace framelift
