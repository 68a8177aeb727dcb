#pragma once
// Owning pointers for FFmpeg's objects, so every path out of the reader
// releases what it made.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace framelift {

struct AvFrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameFree>;

struct AvPacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketFree>;

struct AvCodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using AvCodecPtr = std::unique_ptr<AVCodecContext, AvCodecFree>;

struct AvGraphFree {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
using AvGraphPtr = std::unique_ptr<AVFilterGraph, AvGraphFree>;

struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;

// A picture in 8-bit planar 4:2:0 (video or full range), what DVD video decodes to.
inline bool IsPlanar420(const AVFrame* picture)
{
    return picture->format == AV_PIX_FMT_YUV420P || picture->format == AV_PIX_FMT_YUVJ420P;
}

} // namespace framelift
