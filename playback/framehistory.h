#pragma once
// The frames shown lately, kept for stepping back. Entries share their
// pictures with whoever else holds them (the player's frame pool, the stage,
// the image writer): nothing is copied, and the pool reuses a buffer only
// once the history lets go of it. A byte budget bounds what it holds; the
// oldest entry goes first.
//
// Two kinds of entry:
//  - a frame whose number is known (the frame-exact reader decoded it, or a
//    picture of the player was matched to it): steps may show it;
//  - a picture the player showed, not numbered yet: kept only until it is
//    matched to its frame (then it becomes the first kind) or found not to
//    match (then it goes). A step never shows one.
// Thread-safe: the player's decoder thread adds pictures while the window
// and the reader's thread look up and number them.
#include "disc/frameinfo.h"

#include <QtGlobal>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace framelift {

struct ShownPicture {
    std::shared_ptr<const QImage> image;
    quint64 shownAs = 0; // the player's count of pictures shown when it came
};

class FrameHistory {
public:
    static constexpr qint64 DefaultBudget = 256ll << 20;

    // 0 keeps nothing. A smaller budget lets the oldest entries go at once.
    void SetBudget(qint64 bytes);
    qint64 budget() const;

    // A picture the player showed (any thread).
    void AddShown(std::shared_ptr<const QImage> image, quint64 shownAs);
    // A frame whose number is known; one already held under that number stays.
    void AddExact(const DecodedFrame& frame);

    // The frame of that title and number, when held.
    std::optional<DecodedFrame> Find(int title, qint64 frame) const;
    bool Contains(int title, qint64 frame) const;

    // The pictures not numbered yet, oldest first.
    std::vector<ShownPicture> Unnumbered() const;
    // The picture shown as shownAs is that frame (info.exact): it becomes a
    // numbered entry, unless the frame is held already; then it goes.
    void Number(quint64 shownAs, const FrameInfo& info, QSize displaySize);
    // Forgets the pictures not numbered (a seek made them useless).
    void DropUnnumbered();
    void Clear();

    qint64 bytes() const;
    int size() const;
    int numbered() const;

private:
    struct Entry {
        std::shared_ptr<const QImage> image;
        quint64 shownAs = 0;
        QSize displaySize;
        FrameInfo info; // info.exact: numbered
        qint64 bytes = 0;
    };
    void TrimLocked();
    std::deque<Entry>::const_iterator FindLocked(int title, qint64 frame) const;

    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
    qint64 budget_ = DefaultBudget;
    qint64 bytes_ = 0;
};

} // namespace framelift
