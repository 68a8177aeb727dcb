#pragma once
// Marks and ranges: Mark In and Mark Out at the frame shown, both drawn on
// the progress bar and cleared when another disc opens; Save Range saves
// every frame from In to Out inclusive from the disc, faster than real time
// and without touching playback, with a progress dialog that can cancel it.
// A range goes through the window's queue of frame jobs: one asked for while
// another job saves waits its turn, its dialog saying so. Stills of every
// shot or chapter of the title shown go the same way, with the same dialog.
#include "app/rangedialog.h"
#include "capture/framejob.h"
#include "disc/stillpicker.h"
#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProgressBar;
class QWidget;

namespace framelift {

class FrameJobQueue;
class PlaybackState;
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
    RangeSave(Player& player, Settings& settings, const LanguageReader& lang, const PlaybackState& state,
              FrameJobQueue& queue, QProgressBar* movieProgress, QWidget* window, QObject* parent = nullptr);
    ~RangeSave() override;

    // The frame of a title shown now; nothing when none is (the user is told).
    std::optional<Mark> TitleShown() { return MarkHere(); }

    // False when no frame of a title is shown (the user is told).
    bool MarkIn();
    bool MarkOut();
    void ClearMarks();
    const std::optional<Mark>& In() const { return in_; }
    const std::optional<Mark>& Out() const { return out_; }

    // True when the range was queued (or is queued already: its dialog
    // comes to the front); otherwise the user was told why.
    bool SaveRange();
    // One still per shot or chapter of the title shown. True when queued (or
    // queued already: its dialog comes to the front); otherwise the user was
    // told why.
    bool SaveStills(StillsPer per);

    // The oldest range not saved yet, and its dialog.
    FrameJob* Job() const;
    RangeDialog* Dialog() const;
    // Every range not saved yet, oldest first.
    std::vector<FrameJob*> Jobs() const;
    ProgressMarks* marks = nullptr;

private:
    struct Range {
        QPointer<FrameJob> job; // owned by the queue
        QPointer<RangeDialog> dialog;
    };
    // Sets the mark at the frame shown; key names its notice.
    bool SetMark(std::optional<Mark>& mark, const char* key);
    std::optional<Mark> MarkHere();
    void ShowMarks();
    // Queues the job with its dialog, and shows the dialog.
    void Queue(std::unique_ptr<FrameJob> job, RangeDialog* dialog);
    // The dialog of a job like this one that is still queued, brought to the front.
    bool ShowQueued(const std::function<bool(const FrameJobPlan&)>& same);
    void Started(FrameJob* job);
    void Ended(FrameJob* job);
    void CloseDialog(RangeDialog* dialog);

    Player& player_;
    Settings& settings_;
    const LanguageReader& lang_;
    const PlaybackState& state_;
    FrameJobQueue& queue_;
    QWidget* window_;
    std::optional<Mark> in_, out_;
    std::vector<Range> ranges_;
};

} // namespace framelift
