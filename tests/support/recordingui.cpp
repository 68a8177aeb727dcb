/*
 * Records each message box and wait; boxes with only Ok answer Ok, others take the next queued
 * answer or No, and each wait sleeps realWaitMs rather than ms.
 */
#include "recordingui.h"

#include <QThread>

namespace framelift::test {

MsgResult RecordingUi::message(const QString& text, const QString& title, MsgIcon icon,
                               MsgButtons buttons, QWidget*)
{
    messages << RecordedMessage{text, title, icon, buttons};
    if (buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    return answers.isEmpty() ? MsgResult::No : answers.takeFirst();
}

void RecordingUi::wait(int ms)
{
    waits << ms;
    if (realWaitMs > 0)
        QThread::msleep(static_cast<unsigned long>(realWaitMs));
}

} // namespace framelift::test
