#pragma once
// File > Contact Sheet...: the sheet of a title with the same choices as
// --contact-sheet (columns, rows, tiles spread evenly or one per shot or
// chapter) and a preview of it. The sheet is made on a thread of its own
// whenever a choice changes, so the window and playback go on; Save...
// writes it where the user says (the disc's image folder to begin with).
#include "capture/contactsheet.h"
#include "settings/languagereader.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <thread>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace framelift {

class ContactSheetDialog : public QDialog {
    Q_OBJECT
public:
    // plan names the disc, the title and its label; its choices are the
    // dialog's first ones. defaultFile is where Save... proposes to write.
    ContactSheetDialog(const LanguageReader& lang, const SheetPlan& plan, const QString& defaultFile,
                       QWidget* parent = nullptr);
    // Stops the sheet being made and waits for its thread.
    ~ContactSheetDialog() override;

    // The sheet made last with the choices shown; null while one is made.
    const SheetResult& Sheet() const { return sheet_; }
    bool Making() const { return making_ != nullptr; }
    // Writes the sheet (PNG, or JPEG for a .jpg or .jpeg name); false when it
    // cannot, and the user was told why.
    bool SaveTo(const QString& path);

    QSpinBox* columns = nullptr;
    QSpinBox* rows = nullptr;
    QComboBox* tiles = nullptr;
    QLabel* preview = nullptr;
    QLabel* status = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* closeButton = nullptr;

signals:
    // A sheet was made (or could not be) for the choices shown.
    void made();

private:
    struct Run {
        std::thread thread;
        std::atomic<bool> cancel{false};
    };
    void Remake();
    void StopMaking();
    void Made(int generation, SheetResult result);
    void AskWhereToSave();

    const LanguageReader& lang_;
    SheetPlan plan_;
    QString defaultFile_;
    SheetResult sheet_;
    std::unique_ptr<Run> making_;
    int generation_ = 0;
    QTimer* remake_ = nullptr;
};

} // namespace framelift
