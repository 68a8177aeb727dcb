#include "app/startup.h"

#include "app/mainform.h"
#include "app/singleinstance.h"
#include "app/splashform.h"
#include "playback/vlcplayer.h"
#include "settings/languagereader.h"
#include "system/ui.h"

#include <QApplication>
#include <memory>

namespace framelift {

int RunFramelift(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Framelift"));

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
    return result;
}

} // namespace framelift
