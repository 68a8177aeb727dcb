#pragma once
// The prompt that asks for the timed-snapshot interval each time timed
// capture starts. Its answer is left in Tag(): "1" when cancelled, otherwise
// the accepted text. It changes SkipTimedPrompt in memory only.
#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QDialog>
#include <QString>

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

    QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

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
    QString tag_;
};

} // namespace framelift
