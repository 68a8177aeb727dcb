#pragma once
// The five options handed to the player with each disc, and the disc's image
// folder they name.
#include "capture/capturerequest.h"
#include "settings/settings.h"

#include <QString>
#include <QStringList>

namespace framelift {

// The folder name for a disc label: the label followed by " Images", made
// safe by the one folder-name rule (SafeFolderName): the label comes from the
// disc, and the result is always a single name directly inside the snapshot
// folder.
QString ImageFolderName(const QString& discLabel);

// SnapshotPath + "/" + ImageFolderName(discLabel), as they stand.
QString ImageFolderPath(const Settings& settings, const QString& discLabel);

// What a capture of the current disc asks for, from the settings as they
// stand: its image folder, the prefix, the format and the disc's label.
CaptureRequest CaptureRequestOf(const Settings& settings, const QString& discLabel);

// "snapshot-path=" followed by ImageFolderPath.
QString SnapshotPathOption(const Settings& settings, const QString& discLabel);

// The five options: prefix, path, format ("PNG" or "JPG"), "snapshot-sequential", "no-snapshot-preview".
QStringList BuildSnapshotOptions(const Settings& settings, const QString& discLabel);

// Whole seconds as hh:mm:ss; hours are not limited to two digits.
QString FormatDuration(int seconds);

} // namespace framelift
