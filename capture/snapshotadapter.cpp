/*
 * Turns the player's snapshot variables into image jobs. SetOptions must run before any capture,
 * because Capture refuses until loaded_ is set and Clear unsets it again. SetVariable calls
 * Capture only when the pressed key matches the bound one. A capture pairs the frame source's
 * current frame with the parsed target and the disc label, and hands it to the image writer.
 */
#include "capture/snapshotadapter.h"

#include "capture/framesource.h"
#include "capture/imagewriter.h"

namespace framelift {

SnapshotTarget ParseSnapshotOptions(const QStringList& options)
{
    SnapshotTarget t;
    for (const QString& option : options) {
        // The leading ':' is dropped first, so ":snapshot-prefix=shot" and "snapshot-prefix=shot"
        // mean the same. An option matching no key is ignored, and a repeated key keeps its last
        // value.
        const QStringView o = option.startsWith(u':') ? QStringView(option).mid(1) : QStringView(option);
        // The offsets 16, 14 and 16 are the lengths of the key texts, each with its '='.
        if (o.startsWith(u"snapshot-prefix="))
            t.prefix = o.mid(16).toString();
        else if (o.startsWith(u"snapshot-path="))
            t.folder = o.mid(14).toString();
        else if (o.startsWith(u"snapshot-format="))
            t.format = ImageFormatFromText(o.mid(16));
    }
    return t;
}

SnapshotAdapter::SnapshotAdapter(FrameSource& source, ImageWriter& writer)
    : source_(source)
    , writer_(writer)
{
}

bool SnapshotAdapter::SetVariable(const QString& name, int value)
{
    if (name == u"key-snapshot")
        boundKey_ = value;
    else if (name == u"key-pressed" && boundKey_ != 0 && value == boundKey_)
        return Capture();
    return false;
}

bool SnapshotAdapter::Capture()
{
    if (!loaded_)
        return false;
    DecodedFrame frame = source_.CurrentFrame();
    if (!frame.image)
        return false;
    ImageJob job;
    job.request = {target_.folder, target_.prefix, target_.format, label_, frame.info, frame.crop};
    job.image = std::move(frame.image);
    job.displaySize = frame.displaySize;
    return writer_.submit(std::move(job)); // a full queue drops the shot rather than wait
}

} // namespace framelift
