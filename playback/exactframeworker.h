#pragma once
// The frame-exact reader on a thread of its own, serving the paused player:
//  - Identify: which frame the picture the player paused on is. It waits
//    until the player shows no new picture, decodes the frames around the
//    estimate and matches the picture (and the pictures shown before it)
//    against them. The answer is the reader's own frame of that number, so
//    what the stage shows next is exact whatever the match.
//  - Show: frame n of a title, from the history or decoded (a forward step
//    reads on; a step back past the history seeks to the key frame before
//    and decodes forward, keeping what it decoded for the next steps).
//  - Between requests, in the background: the older pictures of the history
//    are matched to their frames, so steps back can show them.
// Requests are answered in order; the background work yields to them.
// Results wait in a queue the window's thread takes them from (notify says
// one is there); a waiting caller can also block for one.
#include "disc/deinterlace.h"
#include "disc/discerror.h"
#include "disc/discstructure.h"
#include "disc/frameinfo.h"
#include "playback/framematch.h"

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
    struct Identify {
        int title = 0;            // the disc's title number the player is in
        qint64 estimate = -1;     // the estimator's frame for the picture shown as shownAs
        quint64 shownAs = 0;
        int picturesPerFrame = 1; // 2 while the player deinterlaces at double rate
    };
    enum class Kind { Identified, Shown, Thumbnails, Failed };
    struct Result {
        Kind kind = Kind::Failed;
        quint64 request = 0;
        DecodedFrame frame;        // exact; null image when failed
        TitleInfo title;           // the title as the reader knows it (exact frame count)
        DiscError error = DiscError::None;
        QString detail;
        // Identified only: the picture was matched, not placed by the estimate.
        bool matched = false;
        double distance = 0;
        // Thumbnails only: the grids of the frames asked for.
        std::vector<FrameThumbnail> thumbs;
    };

    // notify runs on the worker's thread after each result is queued.
    ExactFrameWorker(FrameHistory& history, const FramePool& pool, std::function<void()> notify);
    ~ExactFrameWorker();
    ExactFrameWorker(const ExactFrameWorker&) = delete;
    ExactFrameWorker& operator=(const ExactFrameWorker&) = delete;

    // The disc the player plays (a resolved path); "" closes it. Drops all requests.
    void SetDisc(const QString& path);
    void SetDeinterlace(DeinterlaceMode mode);

    quint64 RequestIdentify(const Identify& identify);
    quint64 RequestShow(int title, qint64 frame);
    // The brightness grids of frames from..to of a title (to tell where the
    // player is when it plays again).
    quint64 RequestThumbnails(int title, qint64 from, qint64 to);
    // Drops the requests not started and the background work; a request
    // being answered is answered, its result marked with its number.
    void Cancel();

    std::optional<Result> TakeResult();
    // Blocks until the result of request is queued (true) or ms pass.
    bool WaitForResult(quint64 request, int ms);
    bool Idle() const;

    // The title as the reader knows it, waiting up to ms for the reader to
    // open it; nothing when it cannot.
    std::optional<TitleInfo> Title(int title, int ms);
    // Whether the title's pictures are coded interlaced (a few at its start
    // and its middle are looked at), waiting up to ms; nothing when unknown.
    std::optional<bool> Interlaced(int title, int ms);

private:
    struct Request {
        enum Type { Identify, Show, Prepare, Probe, Thumbnails } type = Show;
        quint64 id = 0;
        ExactFrameWorker::Identify identify;
        int title = 0;
        qint64 frame = -1;
        qint64 to = -1; // Thumbnails: the last frame
    };
    struct Worker;

    void Run();
    quint64 Post(Request request);

    FrameHistory& history_;
    const FramePool& pool_;
    std::function<void()> notify_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;    // the worker: a request, or stop
    std::condition_variable resulted_; // callers waiting for a result
    std::deque<Request> requests_;
    std::deque<Result> results_;
    std::map<int, TitleInfo> titles_; // what the reader found, by title number
    std::map<int, bool> interlaced_;  // by title number
    quint64 nextId_ = 1;
    quint64 lastDone_ = 0;
    quint64 generation_ = 0;          // bumped by SetDisc and Cancel
    bool busy_ = false;
    bool stop_ = false;
    QString disc_;
    DeinterlaceMode deinterlace_ = kDefaultDeinterlace;
    std::unique_ptr<Worker> worker_;  // lives on the thread
    std::thread thread_;
};

} // namespace framelift
