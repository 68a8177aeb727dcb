#pragma once
// Font helpers for dialog tests: the design font keeps a layout at exactly
// 15 twips per pixel, a large one shows how the layout grows with it.
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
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

// A caption as it is drawn: "&" marks the access key and is not shown, "&&"
// shows one ampersand.
inline QString shownText(const QString& caption)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

// Every push button shows its caption whole between the style's margins, and
// every frame its title. (A button's size hint has a minimum width of its own,
// so the caption is measured instead.)
inline void expectCaptionsFit(const QWidget& window)
{
    for (const QPushButton* b : window.findChildren<QPushButton*>()) {
        const int margins = 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        EXPECT_LE(b->fontMetrics().horizontalAdvance(shownText(b->text())) + margins, b->width())
            << b->objectName().toStdString() << ": " << b->text().toStdString();
    }
    for (const QGroupBox* g : window.findChildren<QGroupBox*>())
        EXPECT_LE(g->minimumSizeHint().width(), g->width()) << g->objectName().toStdString();
}

// For dialogs their layout sizes: every label fits as above, and every push
// button is at least as wide as the style asks for its caption (its size
// hint), which a layout may squeeze a button below. (The margins of
// expectCaptionsFit are for buttons of a fixed design size.)
inline void expectLaidOutTextsFit(const QWidget& window)
{
    expectTextsFit(window);
    for (const QPushButton* b : window.findChildren<QPushButton*>())
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString() << ": " << b->text().toStdString();
}

} // namespace framelift::test
