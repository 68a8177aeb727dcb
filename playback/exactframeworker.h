#pragma once
// The paused player's frame-exact reader on a thread of its own: requests
// (identify the paused picture, show frame n, the grids of some frames, a
// title's details) are answered in order by a FrameFinder; between them it
// numbers the older pictures of the history in the background, which yields
// to every request. Results wait in a queue the window's thread takes them
// from (notify says one is there); a caller may also block for one.
#include "disc/deinterlace.h"
#include "disc/discstructure.h"
#include "playback/framefinder.h"

#include <QRect>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace framelift {

class FrameHistory;
class FramePool;

class ExactFrameWorker {
public:
    // notify runs on the worker's thread after each result is queued.
    ExactFrameWorker(FrameHistory& history, const FramePool& pool, std::function<void()> notify);
    ~ExactFrameWorker();
    ExactFrameWorker(const ExactFrameWorker&) = delete;
    ExactFrameWorker& operator=(const ExactFrameWorker&) = delete;

    // The disc the player plays (a resolved path); "" closes it. Drops all requests.
    void SetDisc(const QString& path);
    void SetDeinterlace(DeinterlaceMode mode);
    void SetSubtitles(int stream); // the subpicture stream burnt in; -1 none

    quint64 RequestIdentify(const IdentifyRequest& identify);
    quint64 RequestShow(int title, qint64 frame);
    // The brightness grids of frames from..to of a title (to tell where the
    // player is when it plays again).
    quint64 RequestThumbnails(int title, qint64 from, qint64 to);
    // Drops the requests not started and the background work; a request
    // being answered gives up where it can and is answered, under its number.
    void Cancel();

    std::optional<FoundFrame> TakeResult();
    // Blocks until the result of request is queued (true) or ms pass.
    bool WaitForResult(quint64 request, int ms);
    bool Idle() const;

    // The title as the reader knows it, waiting up to ms for the reader to
    // open it; nothing when it cannot.
    std::optional<TitleInfo> Title(int title, int ms);
    // Whether the title's pictures are coded interlaced, waiting up to ms;
    // nothing when unknown.
    std::optional<bool> Interlaced(int title, int ms);
    // The title's picture inside its black bars, in coded pixels, found once
    // per title, waiting up to ms; nothing when unknown.
    std::optional<QRect> PictureArea(int title, int ms);

private:
    struct Request {
        enum Type { Identify, Show, Thumbnails, Prepare, Probe, Bars } type = Show;
        quint64 id = 0;
        IdentifyRequest identify;
        int title = 0;
        qint64 frame = -1; // Show: the frame; Thumbnails: the first
        qint64 to = -1;    // Thumbnails: the last
    };

    void Run();
    quint64 Post(Request request);
    template <typename Table> std::optional<typename Table::mapped_type> Ask(Request::Type type, int title, int ms,
                                                                             const Table& table);

    FrameHistory& history_;
    const FramePool& pool_;
    std::function<void()> notify_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;     // the worker: a request, or stop
    std::condition_variable resulted_; // callers waiting for a result
    std::deque<Request> requests_;
    std::deque<FoundFrame> results_;
    std::map<int, TitleInfo> titles_;  // what the reader found, by title number
    std::map<int, bool> interlaced_;   // by title number
    std::map<int, QRect> areas_;       // by title number: inside the black bars
    quint64 nextId_ = 1;
    quint64 lastDone_ = 0;
    quint64 generation_ = 0;           // bumped by SetDisc and Cancel
    quint64 verifyGeneration_ = 0;     // the generation the background work belongs to
    bool busy_ = false;
    bool stop_ = false;
    QString disc_;
    DeinterlaceMode deinterlace_ = kDefaultDeinterlace;
    int subtitles_ = -1;
    std::unique_ptr<FrameFinder> finder_; // used on the worker's thread only
    std::thread thread_;
};

} // namespace framelift
