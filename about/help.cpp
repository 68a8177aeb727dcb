#include "about/help.h"

#include "system/ui.h"

#include <QFileInfo>
#include <QUrl>

namespace framelift {

QString HelpFilePath(const Settings& settings)
{
    const QString& pack = settings.LanguageFile;
    // The pack name comes from the settings file; it must not lead the help
    // file out of the program folder.
    if (pack.size() < 5 || pack.contains(QLatin1Char('/')) || pack.contains(QLatin1String("..")))
        return QString();
    const QString base = settings.ProgramFolder + QLatin1Char('/') + pack.left(pack.size() - 4);
    const QString chm = base + QStringLiteral(".chm");
    if (QFileInfo(chm).isFile())
        return chm;
    const QString html = base + QStringLiteral(".html");
    if (QFileInfo(html).isFile())
        return html;
    return chm;
}

bool OpenHelpFile(const Settings& settings, const LanguageReader& reader, QWidget* parent)
{
    const QString path = HelpFilePath(settings);
    if (!path.isEmpty() && QFileInfo(path).isFile() && ui().openUrl(QUrl::fromLocalFile(path)))
        return true;
    ui().message(reader.Text(QStringLiteral("019")), reader.Text(QStringLiteral("010")),
                 MsgIcon::Critical, MsgButtons::Ok, parent);
    return false;
}

} // namespace framelift
