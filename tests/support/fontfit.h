#pragma once
// Font helpers for dialog tests: the design font keeps a layout at exactly
// 15 twips per pixel, a large one shows how the layout grows with it.
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

namespace framelift::test {

// Sets the application font for one test.
struct AppFont {
    QFont old = QApplication::font();
    explicit AppFont(int pixels)
    {
        QFont f = old;
        f.setPixelSize(pixels);
        QApplication::setFont(f);
    }
    ~AppFont() { QApplication::setFont(old); }
};

// Every one-line label and check box shows its whole text.
inline void expectTextsFit(const QWidget& window)
{
    for (const QLabel* l : window.findChildren<QLabel*>()) {
        if (l->wordWrap())
            EXPECT_LE(l->heightForWidth(l->width()), l->height()) << l->objectName().toStdString();
        else
            EXPECT_LE(l->sizeHint().width(), l->width()) << l->objectName().toStdString();
    }
    for (const QCheckBox* c : window.findChildren<QCheckBox*>())
        EXPECT_LE(c->sizeHint().width(), c->width()) << c->objectName().toStdString();
}

} // namespace framelift::test
