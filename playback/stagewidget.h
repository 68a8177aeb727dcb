#pragma once
// The picture of the player: black, with the latest frame drawn centred at
// its display aspect. It forwards the DVD menu keys and clicks to whoever
// listens, and in the full-screen view also the wish to leave it. A short
// notice can be drawn over the picture (the name of the image last saved):
// it lives inside the stage, so the window's layout never changes for it.
#include <QImage>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace framelift {

class StageWidget : public QWidget {
    Q_OBJECT
public:
    enum class Navigate { Activate, Up, Down, Left, Right };
    Q_ENUM(Navigate)

    explicit StageWidget(QWidget* parent = nullptr);

    // Shows the frame at the display size's aspect; a null frame shows black.
    void setFrame(std::shared_ptr<const QImage> frame, QSize displaySize);
    std::shared_ptr<const QImage> frame() const { return frame_; }

    // Where the frame is drawn, fitted into the widget; empty without a frame.
    QRect pictureRect() const;
    static QRect FitPicture(QSize displaySize, QRect area);

    // Shows text over the bottom left of the picture for msecs milliseconds
    // (0: until replaced); an empty text takes the notice away.
    void showNotice(const QString& text, int msecs);
    QString notice() const { return notice_; }

    // The full-screen view leaves on Esc and on a double-click.
    void setFullScreenView(bool on) { fullScreenView_ = on; }
    bool isFullScreenView() const { return fullScreenView_; }

signals:
    void navigate(framelift::StageWidget::Navigate action);
    void leaveFullScreenRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct NoticeBand {
        QRect rect;
        QString text;
    };
    NoticeBand noticeBand(const QFontMetrics& metrics) const;

    std::shared_ptr<const QImage> frame_;
    QSize displaySize_;
    bool fullScreenView_ = false;
    QString notice_;
    QTimer noticeTimer_;
};

} // namespace framelift
