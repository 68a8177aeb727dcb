#pragma once
// A Ui seam for tests: message boxes are recorded and answered from a queue,
// waits are recorded (and optionally really slept), modal dialogs are handed
// to a callback that plays the user's part.
#include "system/ui.h"

#include <QDialog>
#include <QList>
#include <QUrl>
#include <functional>

namespace framelift::test {

struct RecordedMessage {
    QString text;
    QString title;
    MsgIcon icon;
    MsgButtons buttons;
};

class RecordingUi : public Ui {
public:
    RecordingUi() { setUi(this); }
    ~RecordingUi() override { setUi(nullptr); }

    QList<RecordedMessage> messages;
    QList<MsgResult> answers;           // answers for YesNo boxes, first first; No when empty
    QList<int> waits;
    QList<QUrl> opened;
    bool openResult = true;
    int realWaitMs = 0;                 // each wait really sleeps this long (0: not at all)
    // Plays the user's part in a modal dialog; returns the dialog's result code.
    std::function<int(QDialog&)> onExec = [](QDialog&) { return int(QDialog::Rejected); };

    MsgResult message(const QString& text, const QString& title, MsgIcon icon,
                      MsgButtons buttons, QWidget*) override;
    void wait(int ms) override;
    int exec(QDialog& dialog) override { return onExec(dialog); }
    bool openUrl(const QUrl& url) override { opened << url; return openResult; }
};

} // namespace framelift::test
