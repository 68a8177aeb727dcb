#pragma once
// While paused on an exact frame, its number and time code beside the time
// label. A label of its own: the time label keeps its own text and format,
// and the layout pass, which knows nothing of this one, stays as it is.
// It follows the time label wherever the pass moves it, keeping clear of
// the time text on its right and of the heading's text on its left.
#include <QLabel>

namespace framelift {

class FrameLabel : public QLabel {
    Q_OBJECT
public:
    // timeLabel: the label to stand beside; heading: the label whose text
    // is on the same row to the left.
    FrameLabel(QLabel* timeLabel, QLabel* heading, QWidget* parent);

    // Shows text (empty: hides the label).
    void Show(const QString& text);

    // The widest text the time label shows ("00:00:00 / 00:00:00").
    static QString WidestTime();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    QLabel* time_;
    QLabel* heading_;
};

} // namespace framelift
