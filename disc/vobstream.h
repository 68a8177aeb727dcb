#pragma once
// The title's video as one byte stream for the "mpeg" demuxer: the cells of
// the title in play order, read with DVDReadBlocks from any sector on, of
// which only the video packs are passed on. The other packs may be shown to
// a watcher on the way (the subtitles burnt into stills read their
// navigation and subpicture packs there, so the title is read once). Each pack is checked for the scrambling
// bits of CSS on the way. The stream remembers which cell each stretch of
// bytes came from, so a packet's position names its cell.
#include "disc/discerror.h"
#include "disc/discstructure.h"

#include <dvdread/dvd_reader.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace framelift {

class VobStream {
public:
    VobStream(dvd_file_t* vobs, QList<CellSpan> cells);

    // Starts over at a sector of a cell; the stream's byte offsets count
    // from here.
    void Start(int cell, uint32_t sector);
    // Copies up to size bytes; 0 at the end of the title, -1 on a failed
    // read or a scrambled pack (error() says which).
    int Read(uint8_t* buffer, int size);
    // The cell the byte at offset (since Start) came from.
    int CellAt(int64_t offset) const;

    // Only the first picture of each VOBU (the I picture that opens it, up
    // to the end its navigation pack gives) is passed on, the rest of the
    // VOBU not even read: a look at the key pictures alone. A VOBU that
    // lasts long enough to hold several groups of pictures, or whose
    // navigation pack is damaged, is read whole. Takes effect at Start.
    void SetFirstPicturesOnly(bool on) { firstPicturesOnly_ = on; }

    // Called with every pack that is not video, and its cell, as it is read.
    using PackWatcher = std::function<void(const uint8_t* sector, int cell)>;
    void SetPackWatcher(PackWatcher watcher) { watcher_ = std::move(watcher); }
    // Reads on ahead of what Read handed out (the video packs wait for it),
    // so the watcher sees further; false at the title's end or on a failure.
    bool ReadAhead() { return Refill(); }

    DiscError error() const { return error_; }

private:
    bool Refill();

    dvd_file_t* vobs_;
    QList<CellSpan> cells_;
    int cell_ = 0;
    uint32_t next_ = 0; // the next sector to read
    std::vector<uint8_t> sectors_;
    std::vector<uint8_t> pending_; // video packs not yet handed out
    size_t pendingAt_ = 0;
    int64_t produced_ = 0; // bytes put into pending_ since Start
    std::vector<std::pair<int64_t, int>> cellStarts_; // (offset, cell) where each cell's bytes begin
    DiscError error_ = DiscError::None;
    PackWatcher watcher_;
    bool firstPicturesOnly_ = false;
    // While first pictures alone are read: the current VOBU's first picture
    // ends at firstPictureEnd_ (when inFirstPicture_), the next VOBU begins
    // at nextVobu_.
    bool inFirstPicture_ = false;
    uint32_t firstPictureEnd_ = 0;
    uint32_t nextVobu_ = 0;
};

} // namespace framelift
