#pragma once
// The Options dialog behind Tools > Options: edits the six persisted
// settings, validates them on OK, rewrites Config.cfg and, while a disc is
// showing, asks whether the disc should be reopened (DiscAfter()).
#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace framelift {

class FolderBrowse;

// What becomes of the disc showing after the dialog: kept as it plays, or
// reopened so the player takes the new snapshot options.
enum class DiscAfterOptions { Keep, Reopen };

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // discShowing answers whether a disc has been opened and the player is
    // uncovered; only then is the reload question asked.
    OptionsDialog(Settings& settings, const LanguageReader& reader,
                  std::function<bool()> discShowing, QWidget* parent = nullptr);

    // Fills every control from the current settings. Runs at each opening,
    // since the dialog is kept between openings.
    void PrepareOpening();

    // Reopen only after OK and a Yes to the question; every opening starts from Keep.
    DiscAfterOptions DiscAfter() const { return discAfter_; }

    QGroupBox* languageFrame;
    QLabel* languageLabel;
    QComboBox* availableLanguages;
    QGroupBox* snapshotsFrame;
    QLabel* imageFormatLabel;
    QComboBox* imageFormats;
    QLabel* snapshotsPathLabel;
    QLineEdit* snapshotPath;
    QPushButton* snapshotsBrowse;
    QLabel* prefixLabel;
    QLineEdit* snapshotPrefix;
    QCheckBox* inputBoxCheck;
    QLabel* valueTitle;
    QLineEdit* milliseconds;
    QLabel* millisecondsLabel;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    FolderBrowse* FolderBrowse1;

private:
    void fillLanguages();
    void applyCheckState();
    void onBrowse();
    void onOk();
    QWidget* addChild(QWidget* w, const char* name, int left, int top, int width, int height);

    Settings& settings_;
    const LanguageReader& reader_;
    std::function<bool()> discShowing_;
    double scale_;  // pixels per design pixel for the dialog's font
    DiscAfterOptions discAfter_ = DiscAfterOptions::Keep;
};

} // namespace framelift
