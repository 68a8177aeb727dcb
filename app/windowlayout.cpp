// The main window's side of the layout pass: measuring the window, growing it
// to its minimum size and moving the widgets the pass placed.
#include "app/mainform.h"

#include "system/twips.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

namespace framelift {

float MainForm::TwipsPerPixel() const
{
    return framelift::TwipsPerPixel(logicalDpiX());
}

void MainForm::LayoutPass()
{
    if (!distancesRecorded_)
        return;
    RunLayoutPass(*this, settings_.Paths.LayoutTraceFile());
    // Let the desktop enforce the minimum while the user drags, too.
    const QSize minOuter = MinimumOuterPixels(TwipsPerPixel());
    const QSize decoration = frameGeometry().size() - size();
    setMinimumSize(minOuter - decoration);
}

LayoutInput MainForm::ReadLayoutInput() const
{
    LayoutInput in;
    in.minimised = isMinimized();
    in.clientWidth = float(client->width());
    in.clientHeight = float(client->height());
    const float tpp = TwipsPerPixel();
    in.twipsPerPixel = tpp;
    in.outerWidthTwips = PixelsAsTwips(float(frameGeometry().width()), tpp);
    in.outerHeightTwips = PixelsAsTwips(float(frameGeometry().height()), tpp);
    in.recorded = recorded_;
    in.current = rects_;
    return in;
}

// Before the window is shown the desktop has not framed it yet, so its outer
// size is not known: the first pass at start-up lays out the design size and
// the resize that showing raises corrects the size if it must.
void MainForm::SetOuterWidthTwips(float twips)
{
    if (!isVisible())
        return;
    const int decoration = frameGeometry().width() - width();
    resize(PixelsHolding(twips, TwipsPerPixel()) - decoration, height());
}

void MainForm::SetOuterHeightTwips(float twips)
{
    if (!isVisible())
        return;
    const int decoration = frameGeometry().height() - height();
    resize(width(), PixelsHolding(twips, TwipsPerPixel()) - decoration);
}

void MainForm::ApplyLayout(const LayoutRects& r)
{
    rects_ = r;
    stage->setGeometry(PixelRect(r.stage));
    logoHide->setGeometry(PixelRect(r.logoHide));
    movieProgress->setGeometry(PixelRect(r.movieProgress));
    mediaActionsTitle->setGeometry(PixelRect(r.mediaActionsTitle));
    timeElapsed->setGeometry(PixelRect(r.timeElapsed));
    controlFrame->setGeometry(PixelRect(r.controlFrame));
    muteStatus->setGeometry(PixelRect(r.muteStatus));
    volumeSlider->setGeometry(PixelRect(r.volumeSlider));
    editTitle->setGeometry(PixelRect(r.editTitle));
    toolsFrame->setGeometry(PixelRect(r.toolsFrame));
    toolTips->setGeometry(PixelRect(r.toolTips));
}

void MainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    LayoutPass();
}

void MainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Restoring a minimised window lays it out again; every other change of
    // state that changes the size raises its own resize, and with it the pass.
    if (event->type() == QEvent::WindowStateChange && !isMinimized()
        && (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized))
        LayoutPass();
}

} // namespace framelift
