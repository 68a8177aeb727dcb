/*
 * Builds the start-up splash as a fixed 314 by 161 frameless window kept on top and centred on the
 * primary screen. The constructor adds a child label with white bold italic "Loading..." text, and
 * paintEvent draws a dark vertical gradient, the app glyph, the program name and a line beneath
 * it. The label is a child widget, so it is painted over that background.
 */
#include "app/splashform.h"

#include "app/icons.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace framelift {

SplashForm::SplashForm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("splashForm"));
    setFixedSize(314, 161);
    Label1 = new QLabel(QStringLiteral("Loading..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = Label1->font();
    font.setPointSize(12);
    font.setBold(true);
    font.setItalic(true);
    Label1->setFont(font);
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(pal);
    // The label spans x 224 to 313 and y 128 to 153, inside the fixed size, so it sits in the
    // lower right corner.
    Label1->setGeometry(224, 128, 89, 25);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void SplashForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(40, 40, 48));
    g.setColorAt(1, QColor(5, 5, 8));
    p.fillRect(rect(), g);
    p.drawPixmap(16, 16, GlyphIcon(Glyph::App).pixmap(56, 56));
    QFont title = font();
    title.setPointSize(22);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(84, 16, 220, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Framelift"));
    QFont sub = font();
    sub.setPointSize(9);
    p.setFont(sub);
    p.setPen(QColor(200, 200, 200));
    p.drawText(QRect(16, 84, 290, 20), Qt::AlignLeft, QStringLiteral("Still images from DVD-Video discs"));
}

} // namespace framelift
