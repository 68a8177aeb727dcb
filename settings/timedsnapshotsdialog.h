#pragma once
// The prompt that asks for the timed-snapshot interval each time timed
// capture starts. Its answer is left in Answer(): the accepted text, nothing
// when cancelled. It changes SkipTimedPrompt in memory only.
#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace framelift {

class TimedSnapshotsDialog : public QDialog {
    Q_OBJECT
public:
    TimedSnapshotsDialog(Settings& settings, const LanguageReader& reader, QWidget* parent = nullptr);

    // The state every opening starts from: the current TimedInterval with its
    // whole text selected, Check1 unticked.
    void PrepareOpening();

    // The text accepted with OK; nothing when the prompt was cancelled (or
    // has not been answered yet).
    const std::optional<QString>& Answer() const { return answer_; }

    QLabel* requestLabel;
    QLineEdit* milliseconds;
    QLabel* millisecondsLabel;
    QCheckBox* Check1;
    QPushButton* OKButton;
    QPushButton* CancelButton;

public slots:
    // Esc, the Cancel button and the close box all end here.
    void reject() override;

private:
    void onOk();

    Settings& settings_;
    const LanguageReader& reader_;
    std::optional<QString> answer_;
};

} // namespace framelift
