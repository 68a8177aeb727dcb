#pragma once
// What goes on in playback, as typed members the transport keeps: the disc
// opened (resolved where it entered the program, with its label) and the
// optical drives the File menu found. Widgets
// reflect it; nobody learns it back from a widget. changed() follows every
// change.
#include "disc/discsource.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace framelift {

class PlaybackState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The disc last opened; kind None and an empty path until one is.
    const DiscSource& disc() const { return disc_; }
    const QString& discLabel() const { return label_; }
    bool HasDisc() const { return !disc_.path.isEmpty(); }
    void SetDisc(const DiscSource& disc, const QString& label);

    // The device paths of the optical drives the drive menu lists, in its
    // order (index 0 = its first item). An entry of a drive found without a
    // disc keeps what it held before.
    const QStringList& driveNames() const { return driveNames_; }
    void SetDriveNames(const QStringList& names);

signals:
    void changed();

private:
    DiscSource disc_;
    QString label_;
    QStringList driveNames_;
};

} // namespace framelift
