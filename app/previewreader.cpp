#include "app/previewreader.h"

#include "disc/framereader.h"
#include "disc/timecode.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace framelift {

PreviewReader::PreviewReader(std::function<void(const PreviewPicture&)> deliver)
    : deliver_(std::move(deliver))
{
    thread_ = std::thread([this] { Run(); });
}

PreviewReader::~PreviewReader()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

quint64 PreviewReader::SetDisc(const QString& path)
{
    quint64 number;
    {
        std::lock_guard lock(mutex_);
        disc_ = path;
        number = ++discNumber_;
        waiting_.reset();
    }
    wake_.notify_all();
    return number;
}

quint64 PreviewReader::Request(int title, double fraction)
{
    quint64 id;
    {
        std::lock_guard lock(mutex_);
        id = nextRequest_++;
        waiting_ = Ask{id, title, fraction};
    }
    wake_.notify_all();
    return id;
}

qint64 PreviewReader::FrameAt(double fraction, qint64 frameCount)
{
    if (frameCount <= 0)
        return -1;
    const double at = std::floor(std::clamp(fraction, 0.0, 1.0) * double(frameCount));
    return std::clamp(qint64(at), qint64(0), frameCount - 1);
}

void PreviewReader::Run()
{
    std::unique_ptr<FrameReader> reader;
    DiscError openError = DiscError::None;
    quint64 opened = 0;
    std::deque<PreviewPicture> kept;
    for (;;) {
        std::optional<Ask> ask;
        QString disc;
        quint64 number;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || waiting_ || discNumber_ != opened; });
            if (stop_)
                return;
            disc = disc_;
            number = discNumber_;
            ask.swap(waiting_);
        }
        if (number != opened) {
            opened = number;
            kept.clear();
            reader.reset();
            openError = DiscError::None;
            if (!disc.isEmpty()) {
                reader = std::make_unique<FrameReader>();
                // Small pictures to look at, never saved: decoded at a quarter
                // of the coded size (a preview is 160 pixels wide; that keeps
                // reading while the pointer moves cheap) and converted the
                // quick way. Still the exact frame: the reader decodes from
                // the key frame before the point up to it.
                ReaderOptions options;
                options.quick = true;
                options.lowres = 2;
                reader->SetOptions(options);
                if (!reader->Open(disc)) {
                    openError = reader->Error();
                    reader.reset();
                }
            }
        }
        if (!ask)
            continue;

        PreviewPicture picture;
        picture.disc = number;
        picture.request = ask->id;
        picture.title = ask->title;
        picture.fraction = ask->fraction;
        if (!reader) {
            picture.error = openError == DiscError::None ? DiscError::NotADisc : openError;
            deliver_(picture);
            continue;
        }
        if ((!reader->Title() || reader->Title()->number != ask->title) && !reader->SelectTitle(ask->title)) {
            picture.error = reader->Error();
            deliver_(picture);
            continue;
        }
        const TitleInfo& title = *reader->Title();
        picture.frame = FrameAt(ask->fraction, title.frameCount);
        picture.timecode = FormatTimecode(picture.frame, title.rate);
        const auto known = std::find_if(kept.begin(), kept.end(), [&](const PreviewPicture& p) {
            return p.title == picture.title && p.frame == picture.frame;
        });
        if (known != kept.end()) {
            picture.image = known->image;
            deliver_(picture);
            continue;
        }
        // The reader starts at the key frame before the point and decodes up
        // to it: the exact frame, not the key frame's.
        std::optional<DecodedFrame> frame;
        if (reader->Seek(picture.frame))
            frame = reader->Read();
        if (frame && frame->image && frame->info.frame == picture.frame) {
            const QSize display = title.displaySize.isValid() ? title.displaySize : frame->displaySize;
            const int height = display.width() > 0
                                   ? std::max(1, int(std::lround(double(kWidth) * display.height() / display.width())))
                                   : kWidth * 3 / 4;
            picture.image = frame->image->scaled(kWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            kept.push_back(picture);
            if (kept.size() > size_t(kKept))
                kept.pop_front();
        } else {
            // A frame the disc cannot give is told as such, never replaced by a later one.
            picture.error = reader->Error() == DiscError::None ? DiscError::ReadFailed : reader->Error();
        }
        deliver_(picture);
    }
}

} // namespace framelift
