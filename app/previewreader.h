#pragma once
// The pictures of the seek preview: a frame-exact reader of its own on a
// thread of its own, never the player's nor the paused picture's. Only the
// newest request counts: one asked for while another is read replaces any
// that waits. The last few pictures are kept, so going back over the same
// point shows at once.
#include "disc/discerror.h"
#include "disc/frameinfo.h"

#include <QImage>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace framelift {

struct PreviewPicture {
    quint64 disc = 0;       // the disc it belongs to (PreviewReader::SetDisc's number)
    quint64 request = 0;    // the request it answers
    int title = 0;
    double fraction = 0;    // the point asked for, as a fraction of the title
    qint64 frame = -1;      // the frame of the point asked for; -1 when the title could not be read
    QImage image;           // PreviewReader::kWidth wide, square pixels; null when the frame could not be read
    QString timecode;       // of frame
    DiscError error = DiscError::None;
    bool ok() const { return !image.isNull(); }
};

class PreviewReader {
public:
    static constexpr int kWidth = 160;
    static constexpr int kKept = 8;

    // deliver runs on the reader's thread with each picture read.
    explicit PreviewReader(std::function<void(const PreviewPicture&)> deliver);
    ~PreviewReader();
    PreviewReader(const PreviewReader&) = delete;
    PreviewReader& operator=(const PreviewReader&) = delete;

    // The disc played (a resolved path; "" for none). Drops the request
    // waiting and the pictures kept; returns the disc's number, which its
    // pictures carry. The disc is opened at once, before the first request.
    quint64 SetDisc(const QString& path);
    // The picture of the point at fraction (0 to 1) of a title; returns the
    // request's number.
    quint64 Request(int title, double fraction);

    // The frame of the point at fraction of a title of frameCount frames:
    // the bar's pixel x of width covers fractions x/width to (x+1)/width.
    static qint64 FrameAt(double fraction, qint64 frameCount);

private:
    struct Ask {
        quint64 id = 0;
        int title = 0;
        double fraction = 0;
    };
    void Run();

    std::function<void(const PreviewPicture&)> deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Ask> waiting_;
    QString disc_;
    quint64 discNumber_ = 0;
    quint64 nextRequest_ = 1;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace framelift
