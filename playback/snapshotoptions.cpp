/*
 * Derives from the settings as they stand the disc's image folder, the capture request and the
 * option strings handed to the player, and formats whole seconds as hh:mm:ss.
 */
#include "playback/snapshotoptions.h"

#include "system/filenames.h"

namespace framelift {

QString ImageFolderName(const QString& discLabel)
{
    return SafeFolderName(discLabel + QStringLiteral(" Images"));
}

QString ImageFolderPath(const Settings& settings, const QString& discLabel)
{
    return settings.SnapshotPath + u'/' + ImageFolderName(discLabel);
}

CaptureRequest CaptureRequestOf(const Settings& settings, const QString& discLabel)
{
    CaptureRequest r;
    r.folder = ImageFolderPath(settings, discLabel);
    r.prefix = settings.SnapshotPrefix;
    r.format = settings.ImageFormat;
    r.discLabel = discLabel;
    return r;
}

QString SnapshotPathOption(const Settings& settings, const QString& discLabel)
{
    return QStringLiteral("snapshot-path=") + ImageFolderPath(settings, discLabel);
}

QStringList BuildSnapshotOptions(const Settings& settings, const QString& discLabel)
{
    // The order is prefix, path, format, then the two fixed flags.
    return {
        QStringLiteral("snapshot-prefix=") + settings.SnapshotPrefix,
        SnapshotPathOption(settings, discLabel),
        QStringLiteral("snapshot-format=") + ImageFormatName(settings.ImageFormat),
        QStringLiteral("snapshot-sequential"),
        QStringLiteral("no-snapshot-preview"),
    };
}

QString FormatDuration(int seconds)
{
    // 3725 seconds: 1 hour, 125 left, 2 minutes, 5 seconds, so "01:02:05"; 360000 seconds gives
    // "100:00:00".
    const int hours = seconds / 3600;
    const int rest = seconds - hours * 3600;
    const int minutes = rest / 60;
    const int secs = rest - minutes * 60;
    auto two = [](int v) { return v <= 9 ? QStringLiteral("0") + QString::number(v) : QString::number(v); };
    return two(hours) + u':' + two(minutes) + u':' + two(secs);
}

} // namespace framelift
