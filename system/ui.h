#pragma once
// The program's seams to the desktop: message boxes, the blocking waits,
// modal dialogs and opening addresses through the desktop. The window code
// calls ui(); tests install a recording implementation with setUi() so no
// test ever waits on a real modal box.
#include <QString>
#include <QUrl>

class QDialog;
class QWidget;

namespace framelift {

enum class MsgIcon { None, Critical, Warning, Question, Information };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

class Ui {
public:
    virtual ~Ui() = default;
    // An empty title shows the program's title "Framelift".
    virtual MsgResult message(const QString& text, const QString& title, MsgIcon icon,
                              MsgButtons buttons = MsgButtons::Ok, QWidget* parent = nullptr) = 0;
    // A blocking wait: no window messages are handled while it lasts.
    virtual void wait(int ms) = 0;
    // Shows a dialog modally and returns its result code (QDialog::Accepted/Rejected).
    virtual int exec(QDialog& dialog) = 0;
    // Opens a file or address with the desktop's default handler.
    virtual bool openUrl(const QUrl& url) = 0;
};

// The desktop implementation: QMessageBox, QThread::msleep, QDialog::exec, QDesktopServices.
class DesktopUi : public Ui {
public:
    MsgResult message(const QString& text, const QString& title, MsgIcon icon,
                      MsgButtons buttons, QWidget* parent) override;
    void wait(int ms) override;
    int exec(QDialog& dialog) override;
    bool openUrl(const QUrl& url) override;
};

// The Ui in force; a DesktopUi until setUi() installs another (nullptr restores it).
Ui& ui();
void setUi(Ui* replacement);

} // namespace framelift
