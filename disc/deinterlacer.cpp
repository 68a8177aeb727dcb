/*
 * Runs decoded pictures through the libavfilter graph of the chosen deinterlace mode and gives out
 * at most one frame per frame number. The graph is built lazily by the first Push after SetMode or
 * Reset, so that picture's size, pixel format, aspect and field order fix it until the next Reset.
 * Push feeds one picture and collects whatever the sink has ready, and Drain flushes what filters
 * still hold at the end. Time stamps are frame numbers in a time base of one frame period.
 * lastOut_ drops any output that maps to a number already given.
 */
#include "disc/deinterlacer.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/mathematics.h>
}

namespace framelift {

namespace {

struct InOutFree {
    void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};
using InOutPtr = std::unique_ptr<AVFilterInOut, InOutFree>;

} // namespace

void Deinterlacer::SetMode(DeinterlaceMode mode, FrameRate rate)
{
    mode_ = mode;
    rate_ = rate;
    // Resetting drops the old graph, so the next Push builds one for the new mode and rate.
    Reset();
}

void Deinterlacer::Reset()
{
    graph_.reset();
    source_ = nullptr;
    sink_ = nullptr;
    // -1 lets frame number 0 through as the first output.
    lastOut_ = -1;
}

bool Deinterlacer::Build(const AVFrame* first)
{
    graph_.reset(avfilter_graph_alloc());
    if (!graph_)
        return false;
    graph_->nb_threads = 1; // one reader, one thread
    // A picture with no sample aspect (numerator 0 or less) is described to the source as having
    // square pixels.
    const AVRational sar = first->sample_aspect_ratio.num > 0 ? first->sample_aspect_ratio : AVRational{1, 1};
    // Frame numbers as time stamps: the time base is one frame period.
    const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7:frame_rate=%8/%9")
                                .arg(first->width)
                                .arg(first->height)
                                .arg(first->format)
                                .arg(rate_.den)
                                .arg(rate_.num)
                                .arg(sar.num)
                                .arg(sar.den)
                                .arg(rate_.num)
                                .arg(rate_.den)
                                .toLatin1();
    // With a rate of 30000/1001 the time base is 1001/30000, so a pts of 5 means frame 5. If this
    // or a later step fails, the partial graph stays in graph_ until Push's Reset frees it.
    if (avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", args.constData(), nullptr,
                                     graph_.get()) < 0
        || avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                        graph_.get()) < 0)
        return false;

    InOutPtr outputs(avfilter_inout_alloc());
    InOutPtr inputs(avfilter_inout_alloc());
    if (!outputs || !inputs)
        return false;
    // The parser's open ends: the chain's input is fed by the source's output "in", and its output
    // feeds the sink's input "out".
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    // Field order counts as bottom first only for a picture flagged interlaced without
    // top_field_first; progressive pictures count as top first.
    const QByteArray filters = DeinterlaceFilterOf(mode_, first->interlaced_frame && !first->top_field_first).toLatin1();
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    // The parser takes the lists and may leave unlinked entries in them, which are freed on either
    // result.
    const int parsed = avfilter_graph_parse_ptr(graph_.get(), filters.constData(), &in, &out, nullptr);
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    return parsed >= 0 && avfilter_graph_config(graph_.get(), nullptr) >= 0;
}

bool Deinterlacer::Pull(std::deque<AvFramePtr>& out)
{
    // The inverse of the rate, the same one-frame-period base the source was given.
    const AVRational inBase{rate_.den, rate_.num};
    for (;;) {
        AvFramePtr frame(av_frame_alloc());
        if (!frame)
            return false;
        const int got = av_buffersink_get_frame(sink_, frame.get());
        // EAGAIN means the graph wants more input before giving anything, and EOF comes after
        // Drain; neither is an error.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        // Back to frame numbers; a second field of the same picture rounds
        // down to its number and is dropped.
        const qint64 number = av_rescale_q_rnd(frame->pts, av_buffersink_get_time_base(sink_), inBase,
                                               AV_ROUND_DOWN);
        // If the sink's base is half a frame period, pts 10 and 11 both give 5, so the second
        // frame is skipped.
        if (number <= lastOut_)
            continue;
        lastOut_ = number;
        frame->pts = number;
        out.push_back(std::move(frame));
    }
}

bool Deinterlacer::Push(const AVFrame* picture, std::deque<AvFramePtr>& out)
{
    if (!graph_ && !Build(picture)) {
        // After a failed build nothing is kept, so the next Push tries again with its own picture.
        Reset();
        return false;
    }
    // av_buffersrc_add_frame takes the references out of the frame it is given, so a clone is fed
    // and the caller's picture stays whole.
    AvFramePtr copy(av_frame_clone(picture));
    if (!copy || av_buffersrc_add_frame(source_, copy.get()) < 0)
        return false;
    return Pull(out);
}

bool Deinterlacer::Drain(std::deque<AvFramePtr>& out)
{
    // Without a graph nothing was pushed, so there is nothing to flush.
    if (!graph_)
        return true;
    // A null frame marks the end of the stream, so filters give out the pictures they were still
    // holding back.
    if (av_buffersrc_add_frame(source_, nullptr) < 0)
        return false;
    return Pull(out);
}

} // namespace framelift
