#include "disc/subpictureoverlay.h"

#include "disc/dvdpacks.h"

#include <QPainter>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/dict.h>
}

namespace framelift {

namespace {

// A subpicture pack lies before the time it is shown by less than this:
// its system clock reference comes before its time stamp, and the packs
// of a VOBU have clock references from about its start on.
constexpr int64_t kSeenMargin = 2 * 90000;
constexpr int kChunk = 32; // sectors read at once when reading back

int Clamp255(double v)
{
    return std::clamp(int(v + 0.5), 0, 255);
}

// A palette entry (0x00YYCrCb, studio range) as the RGB the picture's own
// conversion gives (ITU-R BT.601), "rrggbb" for the decoder's option.
QByteArray RgbHex(quint32 ycrcb)
{
    const double y = 1.164383 * (int((ycrcb >> 16) & 0xff) - 16);
    const int cr = int((ycrcb >> 8) & 0xff) - 128;
    const int cb = int(ycrcb & 0xff) - 128;
    const int r = Clamp255(y + 1.596027 * cr);
    const int g = Clamp255(y - 0.812968 * cr - 0.391762 * cb);
    const int b = Clamp255(y + 2.017232 * cb);
    return QByteArray::number((r << 16) | (g << 8) | b, 16).rightJustified(6, '0');
}

struct SubtitleFree {
    void operator()(AVSubtitle* s) const
    {
        avsubtitle_free(s);
        delete s;
    }
};

} // namespace

bool SubpictureOverlay::Configure(int stream, const std::array<quint32, 16>& palette, const TitleMap* map)
{
    stream_ = -1;
    map_ = nullptr;
    codec_.reset();
    Reset();
    if (stream < 0 || stream > 31 || !map)
        return true;
    const AVCodec* dvdsub = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
    if (!dvdsub)
        return false;
    codec_.reset(avcodec_alloc_context3(dvdsub));
    if (!packet_)
        packet_.reset(av_packet_alloc());
    if (!codec_ || !packet_)
        return false;
    QByteArrayList colours;
    for (const quint32 entry : palette)
        colours << RgbHex(entry);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "palette", colours.join(',').constData(), 0);
    const int opened = avcodec_open2(codec_.get(), dvdsub, &options);
    av_dict_free(&options);
    if (opened < 0) {
        codec_.reset();
        return false;
    }
    stream_ = stream;
    map_ = map;
    return true;
}

void SubpictureOverlay::Reset()
{
    if (codec_)
        avcodec_flush_buffers(codec_.get()); // drops a unit half gathered
    unitTime_.reset();
    unitUnplaced_ = false;
    shown_.clear();
    seenUpTo_.reset();
    sawEnd_ = false;
}

void SubpictureOverlay::Watch(const uint8_t* sector, int cell)
{
    if (!active())
        return;
    if (const std::optional<NavTimes> nav = NavTimesOf(sector)) {
        if (const std::optional<int64_t> start = map_->TitleTime(cell, nav->startPtm))
            seenUpTo_ = std::max(seenUpTo_.value_or(*start), *start);
        return;
    }
    const std::optional<SubpicturePacket> packet = SubpicturePacketOf(sector);
    if (!packet || packet->stream != stream_)
        return;
    std::optional<int64_t> time;
    if (packet->pts) {
        // The first packet of a unit: the unit is shown from this time on.
        time = map_->TitleTime(cell, *packet->pts);
        unitTime_ = time;
        unitUnplaced_ = !time;
    }
    Decode(packet->data, packet->size, unitTime_);
}

void SubpictureOverlay::Decode(const uint8_t* data, int size, std::optional<int64_t> pts)
{
    if (size <= 0 || av_new_packet(packet_.get(), size) < 0)
        return;
    std::copy(data, data + size, packet_->data);
    std::unique_ptr<AVSubtitle, SubtitleFree> sub(new AVSubtitle{});
    int got = 0;
    const int used = avcodec_decode_subtitle2(codec_.get(), sub.get(), &got, packet_.get());
    av_packet_unref(packet_.get());
    // A unit whose time is not known cannot be placed: it is left out.
    if (used < 0 || !got || unitUnplaced_ || !pts)
        return;
    if (sub->num_rects < 1 || !sub->rects[0] || sub->rects[0]->type != SUBTITLE_BITMAP)
        return;
    const AVSubtitleRect& rect = *sub->rects[0];
    if (rect.w <= 0 || rect.h <= 0 || !rect.data[0] || !rect.data[1])
        return;
    // Four colours with their contrast (alpha) as ARGB.
    QImage indexed(rect.data[0], rect.w, rect.h, rect.linesize[0], QImage::Format_Indexed8);
    QList<QRgb> colours;
    const auto* argb = reinterpret_cast<const uint32_t*>(rect.data[1]);
    for (int i = 0; i < std::max(1, rect.nb_colors); ++i)
        colours << QRgb(argb[i]);
    indexed.setColorTable(colours);

    Shown shown;
    shown.place = QRect(rect.x, rect.y, rect.w, rect.h);
    shown.picture = indexed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int64_t start = *pts + int64_t(sub->start_display_time) * 90;
    if (sub->end_display_time > sub->start_display_time)
        shown.end = *pts + int64_t(sub->end_display_time) * 90;
    shown_[start] = std::move(shown);
}

void SubpictureOverlay::ReadBack(dvd_file_t* vobs, const QList<CellSpan>& cells, const VobuRef& from,
                                 const VobuRef& to)
{
    if (!active() || !vobs)
        return;
    std::vector<uint8_t> sectors(size_t(kChunk) * kSectorSize);
    for (int cell = from.cell; cell <= to.cell && cell < cells.size(); ++cell) {
        uint32_t next = cell == from.cell ? from.sector : cells[cell].firstSector;
        const uint32_t end = cell == to.cell ? to.sector : cells[cell].lastSector + 1; // exclusive
        while (next < end) {
            const int count = int(std::min<uint32_t>(kChunk, end - next));
            if (DVDReadBlocks(vobs, int(next), size_t(count), sectors.data()) != count)
                return; // the run itself reports the failed read
            for (int i = 0; i < count; ++i) {
                const uint8_t* sector = sectors.data() + size_t(i) * kSectorSize;
                const PackKind kind = InspectPack(sector).kind;
                if (kind == PackKind::Other || kind == PackKind::Nav)
                    Watch(sector, cell);
            }
            next += uint32_t(count);
        }
    }
    // What follows comes from the run: a unit cut at its start is not joined to it.
    if (codec_)
        avcodec_flush_buffers(codec_.get());
    unitTime_.reset();
    unitUnplaced_ = false;
}

bool SubpictureOverlay::SeenPast(qint64 frame) const
{
    if (!active() || sawEnd_)
        return true;
    return seenUpTo_ && *seenUpTo_ > frame * map_->FramePeriod() + kSeenMargin;
}

const SubpictureOverlay::Shown* SubpictureOverlay::Covering(qint64 frame) const
{
    // The last unit started at or before the frame; the frame is shown from
    // its start time, and a unit covers the frames that start before its stop.
    const int64_t period = map_->FramePeriod();
    auto it = shown_.upper_bound(frame * period + period / 2);
    if (it == shown_.begin())
        return nullptr;
    --it;
    if (map_->FrameAt(it->first) > frame)
        return nullptr;
    if (it->second.end && map_->FrameAt(*it->second.end) <= frame)
        return nullptr;
    return &it->second;
}

bool SubpictureOverlay::Paint(QImage& image, qint64 frame, QSize coded) const
{
    if (!active() || coded.isEmpty() || image.isNull())
        return false;
    const Shown* shown = Covering(frame);
    if (!shown)
        return false;
    const double sx = double(image.width()) / coded.width();
    const double sy = double(image.height()) / coded.height();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, sx != 1.0 || sy != 1.0);
    const QRect& p = shown->place;
    painter.drawImage(QRectF(p.x() * sx, p.y() * sy, p.width() * sx, p.height() * sy), shown->picture);
    return true;
}

} // namespace framelift
