#include "about/help.h"

#include "system/ownfile.h"
#include "system/ui.h"

#include <QUrl>

namespace framelift {

QString HelpFilePath(const Settings& settings)
{
    // The pack name comes from the settings file; only a language file name
    // forms a help page's name, so it cannot lead out of the program's folders.
    return settings.Paths.HelpFile(settings.LanguageFile);
}

bool OpenHelpFile(const Settings& settings, const LanguageReader& reader, QWidget* parent)
{
    const QString path = HelpFilePath(settings);
    if (IsOwnRegularFile(path) && ui().openUrl(QUrl::fromLocalFile(path)))
        return true;
    ui().message(reader.Text(QStringLiteral("019")), reader.Text(QStringLiteral("010")),
                 MsgIcon::Critical, MsgButtons::Ok, parent);
    return false;
}

} // namespace framelift
