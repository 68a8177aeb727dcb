#pragma once
// The seek preview: while the pointer is over the progress bar and a title
// of a disc plays or stands paused, a small exact picture of the hovered
// point with its time code stands above the bar. The pictures come from a
// reader of their own (PreviewReader); playback is never touched. It goes
// on leaving the bar, on stop and when another disc opens.
#include "app/previewreader.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QProgressBar;
class QTimer;

namespace framelift {

class LanguageReader;
class Player;
class Transport;

class SeekPreview : public QWidget {
    Q_OBJECT
public:
    // Stands over the bar's parent; the player and the transport outlive it.
    SeekPreview(QProgressBar* bar, Player& player, Transport& transport, const LanguageReader& lang);
    ~SeekPreview() override;

    // The preference: off, hovering shows nothing.
    void SetOn(bool on);
    bool On() const { return on_; }

    // What stands on screen (or stood last).
    const PreviewPicture& picture() const { return picture_; }

signals:
    // A picture, or why there is none, is on screen for the point hovered last.
    void shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Hover(double x);
    void Ask(); // the reader is asked for the point hovered last
    void Leave();
    void DiscChanged();
    void Take(const PreviewPicture& picture);
    int PlayingTitle() const; // the title playing or paused; 0 when none
    QString Caption() const;
    void Place();

    QPointer<QProgressBar> bar_;
    QTimer* watch_ = nullptr; // while hovering: the title still plays
    QTimer* gap_ = nullptr;   // the point hovered last is asked for when it ends
    QElapsedTimer asked_;     // since the reader was last asked
    struct Point {
        int title = 0;
        double fraction = 0;
    };
    std::optional<Point> point_; // hovered, not asked for yet
    Player& player_;
    Transport& transport_;
    const LanguageReader& lang_;
    std::unique_ptr<PreviewReader> reader_;
    QString discPath_;
    quint64 disc_ = 0;    // the reader's number of the disc played
    quint64 latest_ = 0;  // the request of the point hovered last
    bool hovering_ = false;
    bool on_ = true;
    PreviewPicture picture_;
};

} // namespace framelift
