#pragma once
// Playback > Go To...: asks for a position in the title shown, as a time
// (HH:MM:SS or HH:MM:SS.mmm), a time code (HH:MM:SS:FF) or a frame number,
// read by the program's one position parser. Input it cannot take, or a
// position past the title's end, is said in the dialog, which stays open;
// only an accepted position is handed on.
#include "disc/discstructure.h"
#include "settings/languagereader.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace framelift {

class GoToDialog : public QDialog {
    Q_OBJECT
public:
    explicit GoToDialog(const LanguageReader& lang, QWidget* parent = nullptr);

    // Each opening: the title the position is in, an empty field, no message.
    void Prepare(const TitleInfo& title, const QString& okCaption, const QString& cancelCaption);
    // The frame accepted last; -1 before one was.
    qint64 frame() const { return frame_; }

    QLabel* promptLabel;
    QLineEdit* positionEdit;
    QLabel* problemLabel;
    QPushButton* OKButton;
    QPushButton* CancelButton;

public slots:
    // OK: accepted only for a position in the title.
    void accept() override;

private:
    const LanguageReader& lang_;
    TitleInfo title_;
    qint64 frame_ = -1;
};

} // namespace framelift
