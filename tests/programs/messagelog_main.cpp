// The program with its message boxes written to a file instead of shown,
// for the tests that run it as a process:  framelift-messagelog LOGFILE
// Every box is appended as "title|text|icon" and answered with its default
// button, so nothing waits for a person.
// With FRAMELIFT_TEST_CONTINUOUS set, continuous capture is switched on (Edit >
// Continuous Snapshots) as soon as a disc plays, and again for every disc opened
// after it, so a test sees images saved.
// With FRAMELIFT_TEST_QUIT_WHEN_SHOWN set, the program prints "shown" on its
// standard output when the main window is shown and ends, for the start-up
// benchmark.
#include "app/mainform.h"
#include "app/startup.h"
#include "system/ui.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTimer>

#include <cstdio>

namespace {

void ContinuousOnceADiscPlays()
{
    if (qEnvironmentVariableIsEmpty("FRAMELIFT_TEST_CONTINUOUS"))
        return;
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<framelift::MainForm*>(w);
            if (form && form->editMenu->isEnabled()) {
                form->continuousSnapshots->trigger();
                poll->stop();
                // Another disc opened (a path handed over) is captured too.
                if (!poll->property("following").toBool()) {
                    poll->setProperty("following", true);
                    QObject::connect(&form->transport(), &framelift::Transport::opening, poll, [poll] { poll->start(); });
                }
            }
        }
    });
    poll->start();
}
Q_COREAPP_STARTUP_FUNCTION(ContinuousOnceADiscPlays)

class QuitWhenShown : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<framelift::MainForm*>(watched)) {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, [watched] { static_cast<framelift::MainForm*>(watched)->ExitCommand(); });
        }
        return false;
    }
};

void QuitOnceShown()
{
    if (!qEnvironmentVariableIsEmpty("FRAMELIFT_TEST_QUIT_WHEN_SHOWN"))
        QCoreApplication::instance()->installEventFilter(new QuitWhenShown);
}
Q_COREAPP_STARTUP_FUNCTION(QuitOnceShown)

class MessageLogUi : public framelift::DesktopUi {
public:
    explicit MessageLogUi(QString path) : path_(std::move(path)) {}
    framelift::MsgResult message(const QString& text, const QString& title, framelift::MsgIcon icon,
                                 framelift::MsgButtons buttons, QWidget*) override
    {
        QFile log(path_);
        if (log.open(QIODevice::Append))
            log.write(QStringLiteral("%1|%2|%3\n").arg(title, text).arg(int(icon)).toUtf8());
        return buttons == framelift::MsgButtons::YesNo ? framelift::MsgResult::No : framelift::MsgResult::Ok;
    }

private:
    QString path_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    MessageLogUi log(QString::fromLocal8Bit(argv[1]));
    framelift::setUi(&log);
    argv[1] = argv[0];
    const int result = framelift::RunFramelift(argc - 1, argv + 1);
    framelift::setUi(nullptr);
    return result;
}
