#pragma once
// What one capture asks for: where the image goes, how it is named and
// encoded, and what it records about its frame. Built once from the player's
// options (or a sequential job's settings) and handed to the image writer.
#include "capture/capturefailure.h"
#include "disc/frameinfo.h"
#include "system/imageformat.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace framelift {

struct CaptureRequest {
    QString folder;                    // the disc's image folder, as a path
    QString prefix;                    // file names are prefix + five digits + extension
    ImageFormat format = ImageFormat::Png;
    QString discLabel;                 // the volume label as read, for the image's metadata
    FrameInfo info;                    // which frame the picture is
    QRect crop{};                      // the part of the coded picture it shows when cropped (DecodedFrame::crop)
};

// One image to save: the request and the picture.
struct ImageJob {
    CaptureRequest request;
    std::shared_ptr<const QImage> image; // RGB32, any size; shared, never modified; null with a source alone
    QSize displaySize;                   // square-pixel size to save; invalid keeps the image's size
    // Called once for an accepted job when its turn is over, on one of the
    // writer's threads, before the writer counts it done and before its own
    // signals: saved is true when the image is in place; otherwise failure
    // says why (its folder is empty for an image thrown away because of an
    // earlier failure). A sequential job counts its own images with it and
    // stops at its first loss, before the window hears of the failure.
    std::function<void(bool saved, const CaptureFailure& failure)> done = nullptr;
    // The decoder's picture in place of the image (the frame-exact reader's
    // frames for a JPEG, DecodedFrame::source): the JPEG encoder takes its
    // planes as they are; any other use converts it to RGB first.
    std::shared_ptr<const AVFrame> source = nullptr;
};

} // namespace framelift
