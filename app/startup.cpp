#include "app/startup.h"

#include "app/commandline.h"
#include "app/commandreply.h"
#include "app/desktopintegration.h"
#include "app/endsignals.h"
#include "app/framecommands.h"
#include "app/framejobqueue.h"
#include "app/handover.h"
#include "app/mainform.h"
#include "app/contactsheetrun.h"
#include "app/saverange.h"
#include "app/savestills.h"
#include "app/singleinstance.h"
#include "app/splashform.h"
#include "playback/vlcplayer.h"
#include "settings/languagereader.h"
#include "system/memory.h"
#include "system/pathbytes.h"
#include "system/programpaths.h"
#include "system/ui.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace framelift {

namespace {

void Print(std::FILE* to, const QString& text)
{
    std::fputs(PathBytes(text).constData(), to);
}

// Brings the window to the front for a path handed over by a second copy.
void Raise(MainForm& form)
{
    if (form.isMinimized())
        form.showNormal();
    form.show();
    form.raise();
    form.activateWindow();
}

int RunWindow(int argc, char** argv, const QString& path)
{
    // The window plays for hours; a save without a window ends with its range.
    KeepPicturesOutOfTheHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Framelift"));
    // From here on a signal ends the program in order, whatever it is doing:
    // a start-up message box, or the window once it exists (below).
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::EndRequested, &app, [] { QCoreApplication::exit(0); });

    Settings settings;
    settings.Paths = ProgramPaths::Detect(QCoreApplication::applicationDirPath());
    LanguageReader lang(settings);

    // The lock is tried before the splash so that handing a path to the
    // running copy shows nothing at all.
    QString lockPath, lockFailure;
    const QString privateFolder = ProgramPaths::PrivateFolder(PathEnvironment::FromProcess(), &lockPath, &lockFailure);
    SingleInstance instance;
    SingleInstance::Result lock = SingleInstance::Result::Failed;
    if (!privateFolder.isEmpty()) {
        lock = instance.TryAcquire(settings.Paths.LockFile(privateFolder));
        lockPath = instance.FailurePath();
        lockFailure = instance.FailureReason();
    }
    if (lock == SingleInstance::Result::Running && !path.isEmpty()) {
        QString why;
        switch (HandOverPath(settings.Paths.HandOverSocket(privateFolder), path, &why)) {
        case HandOverResult::Taken:
            return 0;
        case HandOverResult::Refused:
            // The window says why, once; a terminal hears it here too.
            Print(stderr, QStringLiteral("framelift: the running window refused %1: %2\n").arg(path, why));
            return 1;
        case HandOverResult::NoAnswer:
        case HandOverResult::CannotSend:
            // Nobody else can tell the user: this copy says it, in the built-in English.
            Print(stderr, QStringLiteral("framelift: %1 could not be handed to the running window: %2\n").arg(path, why));
            ui().message(lang.Text(QStringLiteral("231")).arg(path, why), lang.Text(QStringLiteral("010")),
                         MsgIcon::Critical);
            return 1;
        }
    }

    // Nothing else is painted until the load handling ends, so paint the splash now.
    auto splash = std::make_unique<SplashForm>();
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    // No pack is chosen yet: the refusals show the built-in English texts.
    if (lock == SingleInstance::Result::Running) {
        ui().message(lang.Text(QStringLiteral("034")), lang.Text(QStringLiteral("013")), MsgIcon::Warning);
        return 0;
    }
    if (lock == SingleInstance::Result::Failed) {
        // Only a live copy means "already running"; anything else is said as it is.
        ui().message(lang.Text(QStringLiteral("131")).arg(lockPath, lockFailure), lang.Text(QStringLiteral("010")),
                     MsgIcon::Critical);
        return 1;
    }

    int result = 0;
    {
        MainForm form(settings, std::make_unique<VlcPlayer>());
        // A signal ends the program the way File > Exit does: the event loop
        // ends and every destructor runs.
        QObject::connect(&endSignals, &EndSignals::EndRequested, &form, [&form] { form.ExitCommand(); });
        const LoadOutcome outcome = form.Load();
        // Media keys, the media applet and the screensaver; quiet without a session bus.
        DesktopIntegration desktop(form, QDBusConnection::sessionBus(), [&form] { Raise(form); });
        splash.reset();
        if (outcome == LoadOutcome::Recovered) {
            ui().message(lang.Text(QStringLiteral("08")) + u'\r' + lang.Text(QStringLiteral("09")),
                         lang.Text(QStringLiteral("010")), MsgIcon::Critical);
        } else if (outcome == LoadOutcome::RecoveryFailed) {
            ui().message(lang.Text(QStringLiteral("037")), lang.Text(QStringLiteral("010")), MsgIcon::Critical);
        }
        // A signal that came while a start-up message was open ends it here.
        if (endSignals.Received())
            return 0;
        // Paths are taken once the start-up is over; the server goes before
        // the window it hands them to.
        HandOverServer handOver([&form](const QString& handed) {
            HandOverServer::Verdict verdict;
            std::function<void()> open = form.JudgeImage(handed, &verdict.refusal);
            // The window comes to the front for the disc, or for why not.
            verdict.then = [&form, open] {
                Raise(form);
                open();
            };
            return verdict;
        });
        QString listenReason;
        if (!handOver.Listen(settings.Paths.HandOverSocket(privateFolder), &listenReason))
            Print(stderr, QStringLiteral("framelift: paths cannot be handed to this window: %1\n").arg(listenReason));
        form.show();
        if (!path.isEmpty())
            QTimer::singleShot(0, &form, [&form, path] { form.OpenImage(path); });
        result = app.exec();
        // Frame jobs still saving end while the window stands, so what was not
        // saved is told before it goes; after an end signal nobody may be there
        // to answer a message, and the words go to standard error. A signal
        // while the message is open ends its loop too.
        form.frameCommands->jobs->Close(endSignals.Received() ? FrameJobQueue::Words::OnStandardError
                                                              : FrameJobQueue::Words::InAMessage);
        // No signal reaches the window once its end has begun.
        QObject::disconnect(&endSignals, nullptr, &form, nullptr);
    }
    return result;
}

} // namespace

int RunFramelift(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << PathFromBytes(argv[i]); // a path's bytes as they are, UTF-8 or not
    // Parsed before anything starts: --help, --version and a bad command line
    // need no display.
    const CommandLine command = ParseCommandLine(args);
    if (const std::optional<CommandReply> reply = ReplyOf(command)) {
        Print(reply->toStandardError ? stderr : stdout, reply->text);
        return reply->exitStatus;
    }
    // Before any window: the range is saved without a display.
    if (command.kind == CommandKind::SaveRange)
        return RunSaveRange(argc, argv, command.saveRange);
    if (command.kind == CommandKind::SaveStills)
        return RunSaveStills(argc, argv, command.saveStills);
    if (command.kind == CommandKind::ContactSheet)
        return RunContactSheet(argc, argv, command.contactSheet);
    return RunWindow(argc, argv, command.path);
}

} // namespace framelift
