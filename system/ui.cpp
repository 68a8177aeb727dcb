/*
 * Supplies the desktop Ui, which shows modal QMessageBoxes, sleeps the calling thread, runs
 * dialogs and hands addresses to QDesktopServices. It also holds the process-wide switch: ui()
 * answers the installed replacement, or else the built-in DesktopUi.
 */
#include "system/ui.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QThread>

namespace framelift {

MsgResult DesktopUi::message(const QString& text, const QString& title, MsgIcon icon,
                             MsgButtons buttons, QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Framelift") : title);
    // A lone CR separates lines in the program's messages.
    QString shown = text;
    // CRLF is replaced first so it does not become two breaks: "a\r\nb" gives "a\nb", not
    // "a\n\nb".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // Message texts come from the packs: shown as they stand, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    switch (icon) {
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::None: break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Any close other than Yes, such as Esc, counts as No.
        return box.exec() == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MsgResult::Ok;
}

void DesktopUi::wait(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

int DesktopUi::exec(QDialog& dialog)
{
    return dialog.exec();
}

bool DesktopUi::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

namespace {
DesktopUi desktopUi;
// Not owned: setUi only stores the pointer, so a replacement must outlive every call to ui() made
// while it is installed.
Ui* current = nullptr;
} // namespace

Ui& ui()
{
    return current ? *current : static_cast<Ui&>(desktopUi);
}

void setUi(Ui* replacement)
{
    current = replacement;
}

} // namespace framelift
