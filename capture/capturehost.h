#pragma once
// What a player offers the capture side beside the Player operations: the
// writer its captures go through (whose signals the window listens to) and
// the label of the disc it is given, for the images' metadata. The label
// comes this typed way, never parsed back out of a folder name.
#include <QString>

namespace framelift {

class ImageWriter;

class CaptureHost {
public:
    virtual ~CaptureHost() = default;
    virtual ImageWriter& imageWriter() = 0;
    // The volume label of the disc the next AddMediaItem opens, as read.
    virtual void SetDiscLabel(const QString& label) = 0;
};

} // namespace framelift
