#pragma once
// The progress of a range being saved: which frames, how many are done of
// how many, the time left, and Cancel (Esc cancels too). Stills of shots or
// chapters show how much of the title was scanned first, then the stills. It does not block
// the window: playback and the menus go on while it shows.
#include "capture/framejob.h"
#include "settings/languagereader.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace framelift {

class RangeDialog : public QDialog {
    Q_OBJECT
public:
    RangeDialog(const LanguageReader& lang, const QString& cancelCaption, QWidget* parent = nullptr);

    // Frames first to last (inclusive) of the title, as numbers and time codes.
    void SetRange(int title, const QString& first, const QString& last, qint64 total);
    // Stills, under the label: their count is known once the title was scanned.
    void SetStills(const QString& label);
    void SetProgress(const FrameJobProgress& progress);
    // The range waits for the frame jobs asked for before it; its progress
    // replaces this once it starts.
    void SetWaiting();

    QLabel* rangeLabel = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* countLabel = nullptr;
    QPushButton* cancelButton = nullptr;

signals:
    // Cancel, Esc or the close box.
    void cancelRequested();

public:
    void reject() override;

private:
    const LanguageReader& lang_;
    qint64 total_ = 0;
    bool stills_ = false;
};

} // namespace framelift
