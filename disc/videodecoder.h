#pragma once
// The title's video from a VobStream through libavformat's "mpeg" demuxer
// and the MPEG-2 decoder. Each packet's time stamp is put on the title's
// clock (TitleMap) before it is decoded, and a picture the disc left
// unstamped gets its time from its temporal reference (PictureTimes), so a
// decoded picture's pts says which frame it is even across cells and
// time-stamp jumps. Pictures before
// a given frame that nothing refers to (B pictures) are not decoded at all:
// a seek decodes only what the pictures it wants depend on.
#include "disc/avpointers.h"
#include "disc/picturetimes.h"

#include <QtGlobal>

namespace framelift {

class TitleMap;
class VobStream;

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Starts decoding what the stream gives from its current start (call
    // after VobStream::Start). False when FFmpeg cannot be set up.
    bool Restart(VobStream* stream, const TitleMap* map, int threads, int lowres = 0);
    // The pts of a picture whose time stamp lies on a cell's clock that is
    // not known (its navigation packs are damaged): it has no number.
    static constexpr int64_t kUnplacedPts = AV_NOPTS_VALUE + 1;

    // The next picture in display order, its pts on the title's clock
    // (AV_NOPTS_VALUE when the disc gave none, kUnplacedPts when it cannot
    // be placed); null at the end of the stream or on a failure (failed()).
    AvFramePtr Next(qint64 skipBefore);
    // Only the pictures that begin a group (I-pictures) are decoded; the
    // others are parsed past and never come out.
    void SetKeyPicturesOnly(bool on) { keyOnly_ = on; }
    bool failed() const { return failed_; }

private:
    static int ReadPacket(void* self, uint8_t* buffer, int size);
    void CloseInput();

    VobStream* stream_ = nullptr;
    const TitleMap* map_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AvCodecPtr codec_;
    AvPacketPtr packet_;
    PictureTimes times_;
    int cell_ = 0;
    int threads_ = 0;
    int lowres_ = 0;
    bool keyOnly_ = false;
    bool draining_ = false;
    bool failed_ = false;
};

} // namespace framelift
