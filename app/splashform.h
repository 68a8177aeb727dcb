#pragma once
// The start-up splash: a picture with "Loading..." in its lower right corner,
// shown while the main window loads.
#include <QWidget>

class QLabel;

namespace framelift {

class SplashForm : public QWidget {
    Q_OBJECT
public:
    SplashForm();
    QLabel* Label1 = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace framelift
