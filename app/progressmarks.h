#pragma once
// The In and Out marks drawn over the progress bar. The bar itself stays as
// it is (its range, its value, its clicks): this is a see-through layer on
// top of it that follows its size and lets every mouse event through.
#include <QWidget>

#include <optional>

class QProgressBar;

namespace framelift {

class ProgressMarks : public QWidget {
    Q_OBJECT
public:
    explicit ProgressMarks(QProgressBar* bar);

    // Where the marks stand, as fractions of the bar (0 to 1); none hides a mark.
    void SetMarks(std::optional<double> in, std::optional<double> out);
    std::optional<double> In() const { return in_; }
    std::optional<double> Out() const { return out_; }

    // The x of a fraction on a bar that many pixels wide.
    static int XOf(double fraction, int width);

    static const QColor InColour;
    static const QColor OutColour;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> in_, out_;
};

} // namespace framelift
