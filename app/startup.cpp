#include "app/startup.h"

#include "app/mainform.h"
#include "app/singleinstance.h"
#include "app/splashform.h"
#include "playback/vlcplayer.h"
#include "settings/languagereader.h"
#include "system/ui.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <memory>

namespace framelift {

namespace {

// For unattended runs of the whole program (the end-to-end tests): every
// message box is appended to a file and answered with its default button
// instead of waiting for a person.
class MessageLogUi : public DesktopUi {
public:
    explicit MessageLogUi(QString path) : path_(std::move(path)) {}
    MsgResult message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons, QWidget*) override
    {
        QFile log(path_);
        if (log.open(QIODevice::Append)) {
            log.write(QStringLiteral("%1|%2|%3\n").arg(title, text).arg(int(icon)).toUtf8());
        }
        return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }

private:
    QString path_;
};

} // namespace

int RunFramelift(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Framelift"));
    std::unique_ptr<MessageLogUi> logUi;
    if (const QString log = qEnvironmentVariable("FRAMELIFT_MESSAGE_LOG"); !log.isEmpty()) {
        logUi = std::make_unique<MessageLogUi>(log);
        setUi(logUi.get());
    }

    // Nothing else is painted until the load handling ends, so paint the splash now.
    auto splash = std::make_unique<SplashForm>();
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    Settings settings;
    settings.ProgramFolder = QCoreApplication::applicationDirPath();
    LanguageReader lang(settings);

    SingleInstance instance;
    if (!instance.TryAcquire(settings.ProgramFolder)) {
        // No pack is chosen yet: these are the built-in English texts.
        ui().message(lang.Text(QStringLiteral("034")), lang.Text(QStringLiteral("013")), MsgIcon::Warning);
        splash.reset();
        setUi(nullptr);
        return 0;
    }

    int result = 0;
    {
        MainForm form(settings, std::make_unique<VlcPlayer>());
        const LoadOutcome outcome = form.Load();
        splash.reset();
        if (outcome == LoadOutcome::Recovered) {
            ui().message(lang.Text(QStringLiteral("08")) + u'\r' + lang.Text(QStringLiteral("09")),
                         lang.Text(QStringLiteral("010")), MsgIcon::Critical);
        } else if (outcome == LoadOutcome::RecoveryFailed) {
            ui().message(lang.Text(QStringLiteral("037")), lang.Text(QStringLiteral("010")), MsgIcon::Critical);
        }
        form.show();
        result = app.exec();
    }
    setUi(nullptr);
    return result;
}

} // namespace framelift
