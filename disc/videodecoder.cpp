#include "disc/videodecoder.h"

#include "disc/titlemap.h"
#include "disc/vobstream.h"

namespace framelift {

namespace {
constexpr int kIoBuffer = 64 * 1024;
} // namespace

VideoDecoder::VideoDecoder() : packet_(av_packet_alloc()) {}

VideoDecoder::~VideoDecoder()
{
    CloseInput();
}

void VideoDecoder::CloseInput()
{
    if (format_)
        avformat_close_input(&format_);
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

int VideoDecoder::ReadPacket(void* self, uint8_t* buffer, int size)
{
    const int n = static_cast<VideoDecoder*>(self)->stream_->Read(buffer, size);
    if (n == 0)
        return AVERROR_EOF;
    return n < 0 ? AVERROR(EIO) : n;
}

bool VideoDecoder::Restart(VobStream* stream, const TitleMap* map, int threads, int lowres)
{
    CloseInput();
    stream_ = stream;
    map_ = map;
    draining_ = false;
    failed_ = true;
    cell_ = 0;
    times_.Reset();
    if (!packet_)
        return false;
    if (!codec_ || threads != threads_ || lowres != lowres_) {
        const AVCodec* mpeg2 = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
        if (!mpeg2)
            return false;
        codec_.reset(avcodec_alloc_context3(mpeg2));
        if (!codec_)
            return false;
        codec_->thread_count = qMax(1, threads);
        codec_->thread_type = FF_THREAD_SLICE; // frame threads would delay every seek
        codec_->pkt_timebase = AVRational{1, 90000};
        codec_->lowres = qBound(0, lowres, int(mpeg2->max_lowres));
        if (avcodec_open2(codec_.get(), mpeg2, nullptr) < 0) {
            codec_.reset();
            return false;
        }
        threads_ = threads;
        lowres_ = lowres;
    } else {
        avcodec_flush_buffers(codec_.get());
    }

    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buffer)
        return false;
    io_ = avio_alloc_context(buffer, kIoBuffer, 0, this, &VideoDecoder::ReadPacket, nullptr, nullptr);
    if (!io_) {
        av_free(buffer);
        return false;
    }
    format_ = avformat_alloc_context();
    if (!format_)
        return false;
    format_->pb = io_;
    // Only the time stamps the disc carries: a guessed one would number a
    // frame wrongly, a missing one is counted on from the last.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_NOFILLIN;
    if (avformat_open_input(&format_, nullptr, av_find_input_format("mpeg"), nullptr) < 0) {
        format_ = nullptr; // freed by the failed open
        return false;
    }
    failed_ = false;
    return true;
}

AvFramePtr VideoDecoder::Next(qint64 skipBefore)
{
    if (failed_ || !format_)
        return nullptr;
    AvFramePtr frame(av_frame_alloc());
    if (!frame) {
        failed_ = true;
        return nullptr;
    }
    for (;;) {
        const int received = avcodec_receive_frame(codec_.get(), frame.get());
        if (received == 0)
            return frame;
        if (received == AVERROR_EOF)
            return nullptr;
        if (received != AVERROR(EAGAIN)) {
            failed_ = true;
            return nullptr;
        }
        if (draining_)
            return nullptr;
        const int read = av_read_frame(format_, packet_.get());
        if (read < 0) {
            // The end of the title or a failed read (the stream says
            // which): what the decoder holds still comes out.
            avcodec_send_packet(codec_.get(), nullptr);
            draining_ = true;
            continue;
        }
        const AVStream* st = format_->streams[packet_->stream_index];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
            av_packet_unref(packet_.get());
            continue;
        }
        AVPacket* p = packet_.get();
        // A packet the demuxer gives no position belongs where the one
        // before it did.
        if (p->pos >= 0)
            cell_ = stream_->CellAt(p->pos);
        std::optional<int64_t> time;
        bool unplaced = false;
        if (p->pts != AV_NOPTS_VALUE) {
            time = map_->TitleTime(cell_, p->pts);
            // A time stamp of a cell whose clock is unknown: neither this
            // picture nor the ones counted from it can be numbered.
            unplaced = !time;
        }
        if (unplaced)
            times_.Reset();
        else
            time = times_.Fill(p->data, p->size, time, map_->FramePeriod());
        p->pts = unplaced ? kUnplacedPts : time ? *time : AV_NOPTS_VALUE;
        p->dts = AV_NOPTS_VALUE;
        const bool early = time && map_->FrameAt(*time) < skipBefore;
        codec_->skip_frame = keyOnly_ ? AVDISCARD_NONKEY : early ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        const int sent = avcodec_send_packet(codec_.get(), p);
        av_packet_unref(p);
        // Damaged data is skipped: the pictures around it still come.
        if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
            failed_ = true;
            return nullptr;
        }
    }
}

} // namespace framelift
