#pragma once
// The frame-exact reader: decodes a title of a disc from any frame, much
// faster than real time, and knows which frame each picture is.
//
// Frames are numbered from 0 in the title, in display order: a picture's
// number is its start time on the title's
// clock divided by the frame period, each cell counted from its first
// VOBU's start time and its first frame, so cells, time-stamp jumps and
// damage do not disturb the numbering. A picture the disc gives no time
// stamp takes the number after the previous one. Pictures that are damaged,
// that rest on damaged ones or whose cell's clock is unknown are left out,
// never numbered by counting: Lost() says how many frames went. (A picture held longer by a repeat-
// field flag is still one picture and one number; on soft-telecined film
// the number after it is then one more than the picture count, since
// numbers follow time.)
//
// After Seek(n) the next frame read is frame n: the reader starts at the
// VOBU at or before n (one earlier when a picture there needs the one
// before) and decodes forward, decoding nothing before n that n does not
// depend on. One reader serves one thread; keep it open for repeated seeks.
#include "disc/deinterlace.h"
#include "disc/discerror.h"
#include "disc/discstructure.h"
#include "disc/frameinfo.h"

#include <functional>
#include <memory>
#include <optional>

namespace framelift {

struct ReaderOptions {
    DeinterlaceMode deinterlace = DeinterlaceMode::Off;
    // The image comes at the square-pixel display size, converted and
    // scaled in one pass, instead of at the coded size.
    bool displaySize = false;
    int threads = 1; // decoder slice threads
    // Pictures for matching only (grids, thumbnails): converted the quick
    // way, without the chroma interpolation a still gets.
    bool quick = false;
    // Decodes at 1/2^lowres of the coded size (0 to 3): a quick look at
    // every frame of a title, not a still to keep.
    int lowres = 0;
    // Only the picture that opens each VOBU (its I picture, about two a
    // second) comes; the rest of the VOBU is neither read nor decoded
    // (Lost() counts its frames). A coarse look at a whole title.
    bool keyPicturesOnly = false;
    // The disc's subpicture stream (0-31) whose subtitle is burnt into each
    // image as it covers the frame; -1 for none. A stream the title does
    // not have burns nothing in.
    int subtitleStream = -1;
    // Each frame also carries the decoder's picture (DecodedFrame::source),
    // for a holder that keeps frames long and converts them again; not
    // while a subtitle is burnt in.
    bool keepSource = false;
    // Each frame comes as the decoder's picture alone (DecodedFrame::source,
    // no image) when that is planar 4:2:0 and no subtitle is burnt in: for
    // a JPEG encoder that takes the planes as they are. Other pictures come
    // converted as always.
    bool planesOnly = false;
};

// The luma plane of a decoded picture, valid only during the call it is handed to.
struct LumaView {
    const unsigned char* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

class FrameReader {
public:
    FrameReader();
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // Opens the disc at a resolved path (DiscSource::path) and reads its
    // structure. False on failure (Error()).
    bool Open(const QString& path);
    const DiscStructure& Structure() const;

    // Chooses a title (1-based, as the title table numbers it) and stands at
    // its frame 0. The title's cells and chapters are made exact from its
    // navigation packs. False when the title is not there, its data is
    // unusable or its sectors are scrambled (Error()).
    bool SelectTitle(int number);
    // The selected title (exact frame counts and chapter starts); null
    // before one is chosen.
    const TitleInfo* Title() const;

    // Takes effect at once; the reader stays at the frame it would read next.
    void SetOptions(const ReaderOptions& options);
    const ReaderOptions& Options() const;

    // The next Read gives frame n. False when n is outside the title.
    bool Seek(qint64 frame);
    // The number of the frame Read gives next.
    qint64 Position() const;
    // The first frame of the VOBU a seek to frame starts decoding at (its
    // key frame's group): reading on from there reaches frame with every
    // frame between; -1 when frame is outside the title.
    qint64 SeekStart(qint64 frame);

    // The next frame; nothing at the title's end or on a failure (Error()
    // says which; at the end it stays None).
    std::optional<DecodedFrame> Read();
    // The next frame's information without making its image (the picture
    // is still decoded and deinterlaced).
    std::optional<FrameInfo> Skip();
    // The next frame's information, its luma plane handed to use, without
    // making an image.
    std::optional<FrameInfo> ReadLuma(const std::function<void(const LumaView&)>& use);
    // How many frames the disc could not give just before the frame the
    // last Read or Skip gave (damaged or unreadable pictures), or before the
    // title's end when it gave none: those frames are lost, and the frame
    // given keeps its own number. 0 when nothing was lost.
    qint64 Lost() const;

    DiscError Error() const;
    QString ErrorDetail() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The reader gives quick pictures while one stands (ReaderOptions::quick):
// for frames read for their grids or their bars, which no one shows or saves.
class QuickPictures {
public:
    explicit QuickPictures(FrameReader& reader) : reader_(reader), before_(reader.Options())
    {
        ReaderOptions quick = before_;
        quick.quick = true;
        reader_.SetOptions(quick);
    }
    ~QuickPictures() { reader_.SetOptions(before_); }
    QuickPictures(const QuickPictures&) = delete;
    QuickPictures& operator=(const QuickPictures&) = delete;

private:
    FrameReader& reader_;
    ReaderOptions before_;
};

} // namespace framelift
