#pragma once
// What goes on in playback, as typed members the transport keeps: the disc
// opened (resolved where it entered the program, with its label) and the
// optical drives the File menu found, whether a disc is being loaded and
// whether the sound is muted. Widgets reflect it; nobody learns it back from
// a widget. Every change emits its signal once; setting what is already there
// emits nothing.
//
// Two widgets are themselves the record of what they show, and only this
// object reads them: the Full Screen button is enabled exactly while the
// media controls are on, and the logo's cover is hidden exactly while a
// disc's picture shows.
#include "disc/discsource.h"

#include <QObject>
#include <QPointer>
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

    // True from showing the loading text until the disc plays or fails.
    bool Loading() const { return loading_; }
    void SetLoading(bool loading);

    // The player's sound switched off with the mute button.
    bool Muted() const { return muted_; }
    void SetMuted(bool muted);

    // The widgets that record the media controls being on and the logo's
    // cover; either may be missing (then it reads as off, or as the logo shown).
    void WatchControls(QWidget* mediaRecord, QWidget* logoCover);
    // The media controls are on (a disc is loaded and can be played).
    bool MediaOn() const;
    // A disc's picture shows, not the logo.
    bool DiscShowing() const;

signals:
    // The disc or the drive list changed.
    void changed();
    void mediaOnChanged(bool on);
    void discShowingChanged(bool showing);
    void loadingChanged(bool loading);
    void mutedChanged(bool muted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> mediaRecord_;
    QPointer<QWidget> logoCover_;
    bool mediaOn_ = false;
    bool showing_ = false;
    DiscSource disc_;
    QString label_;
    QStringList driveNames_;
    bool loading_ = false;
    bool muted_ = false;
};

} // namespace framelift
