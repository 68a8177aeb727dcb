#pragma once
// Marks and ranges: Mark In and Mark Out at the frame shown, both drawn on
// the progress bar and cleared when another disc opens; Save Range saves
// every frame from In to Out inclusive from the disc, faster than real time
// and without touching playback, with a progress dialog that can cancel it.
#include "app/rangedialog.h"
#include "capture/framejob.h"
#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QProgressBar;
class QWidget;

namespace framelift {

class Player;
class ProgressMarks;

class RangeSave : public QObject {
    Q_OBJECT
public:
    struct Mark {
        int title = 0;
        qint64 frame = 0;
        QString timecode;
        double fraction = 0; // where the progress bar stood
    };

    // The marks are drawn over movieProgress; the dialog belongs to window.
    RangeSave(Player& player, Settings& settings, const LanguageReader& lang, QProgressBar* movieProgress,
              QWidget* window, QObject* parent = nullptr);
    ~RangeSave() override;

    // False when no frame of a title is shown (the user is told).
    bool MarkIn();
    bool MarkOut();
    void ClearMarks();
    const std::optional<Mark>& In() const { return in_; }
    const std::optional<Mark>& Out() const { return out_; }

    // True when the range started (or is running already: its dialog comes
    // to the front); otherwise the user was told why.
    bool SaveRange();
    // Stops reading at once (a failed save); what was handed over is saved.
    void CancelAll();

    FrameJob* Job() const { return job_.get(); }
    RangeDialog* Dialog() const { return dialog_; }
    ProgressMarks* marks = nullptr;

signals:
    void jobStarted(framelift::FrameJob* job);

private:
    std::optional<Mark> MarkHere();
    void ShowMarks();
    void Finished(const FrameJobResult& result);
    void CloseDialog();

    Player& player_;
    Settings& settings_;
    const LanguageReader& lang_;
    QWidget* window_;
    std::optional<Mark> in_, out_;
    std::unique_ptr<FrameJob> job_;
    QPointer<RangeDialog> dialog_;
};

} // namespace framelift
