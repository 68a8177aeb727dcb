#pragma once
// What goes on in playback, as typed members the transport keeps: the disc
// opened (resolved where it entered the program, with its label) and the
// optical drives the File menu found, whether a disc is being loaded,
// whether the sound is muted and which captures are on. Widgets reflect it;
// nobody learns it back from a widget. Every change emits its signal once;
// setting what is already there emits nothing.
//
// Some records are what the window shows, and only this object reads them:
// the Full Screen button is enabled exactly while the media controls are on
// (and with them the Edit menu), the logo's cover is hidden exactly while a
// disc's picture shows, and the drive menu's captions tell which of its
// items opens a disc.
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

    // The drive menu's captions as written (item 0 first, no doubled "&"):
    // until the File menu first opens, its one item reads as designed.
    static QString DesignedDriveCaption() { return QStringLiteral("<No DVD drives were found>"); }
    const QStringList& driveCaptions() const { return driveCaptions_; }
    void SetDriveCaptions(const QStringList& captions);
    // What a click on item index of the drive menu opens, judged from the
    // captions by the texts of "no drive at all" and "a drive without a
    // disc" as they stand now: nothing while item 0 reads noDrives, nor from
    // an item whose caption begins with noDisc (exact, case-sensitive).
    struct DriveChoice {
        bool opens = false;
        QString drive; // the drive name of the item; empty when none is known
        QString label; // the caption without its " (" + drive + ")"
    };
    DriveChoice DriveItem(int index, const QString& noDrives, const QString& noDisc) const;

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
    // The Edit menu and its commands act: the media controls are on.
    bool EditOn() const { return MediaOn(); }

    // The captures on: continuous and timed snapshots (CaptureModes), Each
    // Frame, and any frame job (Each Frame's or a saved range's) saving or
    // waiting its turn.
    bool ContinuousOn() const { return continuous_; }
    void SetContinuous(bool on);
    bool TimedOn() const { return timed_; }
    void SetTimed(bool on);
    bool EachFrameOn() const { return eachFrame_; }
    void SetEachFrame(bool on);
    bool FrameJobRunning() const { return frameJob_; }
    void SetFrameJobRunning(bool running);

signals:
    // The disc or the drive list changed.
    void changed();
    void mediaOnChanged(bool on);
    void discShowingChanged(bool showing);
    void loadingChanged(bool loading);
    void mutedChanged(bool muted);
    void continuousChanged(bool on);
    void timedChanged(bool on);
    void eachFrameChanged(bool on);
    void frameJobChanged(bool running);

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
    QStringList driveCaptions_{DesignedDriveCaption()};
    bool loading_ = false;
    bool muted_ = false;
    bool continuous_ = false;
    bool timed_ = false;
    bool eachFrame_ = false;
    bool frameJob_ = false;
};

} // namespace framelift
