#pragma once
// The player-variable way of asking for a snapshot: "key-snapshot" = 83 binds
// the key, "key-pressed" = 83 then saves one image of the frame on screen,
// where and how the options given with the disc say. The options are parsed
// once, when the disc is added; a capture takes the current frame from the
// frame source and submits a typed request.
#include "capture/capturerequest.h"

#include <QString>
#include <QStringList>

namespace framelift {

class FrameSource;
class ImageWriter;

// Where the options direct the images: "snapshot-prefix=", "snapshot-path="
// and "snapshot-format=" (also in libVLC's own form with a leading ":").
// "snapshot-sequential" and "no-snapshot-preview" are accepted and change
// nothing: numbering is always sequential and nothing is previewed.
struct SnapshotTarget {
    QString folder;
    QString prefix;
    ImageFormat format = ImageFormat::Png;
    bool operator==(const SnapshotTarget&) const = default;
};
SnapshotTarget ParseSnapshotOptions(const QStringList& options);

class SnapshotAdapter {
public:
    SnapshotAdapter(FrameSource& source, ImageWriter& writer);

    void SetOptions(const QStringList& options) { target_ = ParseSnapshotOptions(options); loaded_ = true; }
    void Clear() { loaded_ = false; }
    void SetDiscLabel(const QString& label) { label_ = label; }
    const SnapshotTarget& target() const { return target_; }
    const QString& discLabel() const { return label_; }

    // One player variable. True when it took a capture that the writer accepted.
    bool SetVariable(const QString& name, int value);

private:
    bool Capture();

    FrameSource& source_;
    ImageWriter& writer_;
    SnapshotTarget target_;
    QString label_;
    bool loaded_ = false;
    int boundKey_ = 0;
};

} // namespace framelift
