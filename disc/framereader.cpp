#include "disc/framereader.h"

#include "disc/deinterlacer.h"
#include "disc/dvddisc.h"
#include "disc/dvdpacks.h"
#include "disc/pictureconverter.h"
#include "disc/subpictureoverlay.h"
#include "disc/timecode.h"
#include "disc/titlemap.h"
#include "disc/videodecoder.h"
#include "disc/vobstream.h"

extern "C" {
#include <libavutil/log.h>
}

#include <deque>
#include <map>
#include <mutex>

namespace framelift {

namespace {

// How often a seek may start one VOBU earlier because the first picture it
// decoded came after the frame it wants (an open GOP's leading pictures
// need the VOBU before).
constexpr int kMaxStepsBack = 4;

// Pictures a deinterlacer looks back at: a seek feeds it from this many
// frames before the one it wants, so the still is the same as when the
// title is read straight through.
constexpr qint64 kFilterContext = 2;

std::shared_ptr<const AVFrame> SharedFrame(AVFrame* owned)
{
    return std::shared_ptr<const AVFrame>(owned, [](const AVFrame* f) {
        AVFrame* picture = const_cast<AVFrame*>(f);
        av_frame_free(&picture);
    });
}

void QuietFfmpeg()
{
    // FFmpeg reports damaged pictures on stderr; the reader skips them and
    // says what failed through its own errors.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

} // namespace

struct FrameReader::Impl {
    std::unique_ptr<DvdDisc> disc;
    DiscStructure structure;
    std::optional<TitleInfo> title;
    IfoPtr titleSetIfo;
    DvdFilePtr vobs;
    std::unique_ptr<TitleMap> map;
    std::unique_ptr<VobStream> stream;
    VideoDecoder decoder;
    Deinterlacer deinterlacer;
    PictureConverter converter;
    SubpictureOverlay overlay;
    QString subtitleLabel; // FrameInfo::subtitles while the overlay burns one in
    ReaderOptions options;

    qint64 target = 0;   // the frame handed out next
    qint64 feedFrom = 0; // the first frame the run keeps (deinterlacer context)
    VobuRef runStart;
    int stepsBack = 0;
    bool firstSeen = false;
    qint64 lastDecoded = -1;
    // The number the next picture decoded should have at most: the frame
    // after the time the last one covers (more than one frame when a
    // repeat-field flag holds it longer).
    qint64 decodedUpTo = -1;
    // Pictures were lost (damaged data): until the next I picture the ones
    // decoded refer to pictures that are gone and are left out.
    bool resync = false;
    bool drained = false;
    std::deque<AvFramePtr> ready;
    // What is known of each picture under way: whether it was coded
    // interlaced (the deinterlace filters hand out new pictures without the
    // flag) and the frame after the time it covers.
    struct Coded {
        bool interlaced = false;
        qint64 upTo = 0;
    };
    std::map<qint64, Coded> coded;
    bool lastInterlaced = false;
    // The frame after the time covered by the pictures handed out (or passed
    // over) since the seek: a picture that comes later says the frames
    // between were lost.
    qint64 coveredUpTo = 0;
    qint64 lost = 0; // the frames lost just before what Read gave last
    DiscError error = DiscError::None;
    QString detail;

    // Forgets the chosen title and everything read from it.
    void CloseTitle()
    {
        overlay.Configure(-1, {}, nullptr);
        subtitleLabel.clear();
        title.reset();
        stream.reset();
        map.reset();
        vobs.reset();
        titleSetIfo.reset();
    }
    bool Fail(DiscError e, const QString& why)
    {
        error = e;
        detail = why;
        return false;
    }
    bool StartRun(const VobuRef& from);
    bool ChooseSubtitles();
    bool SeekTo(qint64 frame);
    AvFramePtr NextPicture();
    FrameInfo InfoOf(qint64 frame) const
    {
        return FrameInfo{title->number, frame, title->ChapterOf(frame), FormatTimecode(frame, title->rate), true};
    }
};

// The overlay on the subtitle stream the options name, when the title has it.
bool FrameReader::Impl::ChooseSubtitles()
{
    subtitleLabel.clear();
    int index = -1;
    for (int i = 0; i < title->subtitles.size(); ++i)
        if (title->subtitles[i].stream == options.subtitleStream)
            index = i;
    if (index < 0)
        return overlay.Configure(-1, {}, nullptr);
    const QString language = title->subtitles[index].language;
    subtitleLabel = language.isEmpty() ? QString::number(index + 1)
                                       : QStringLiteral("%1 (%2)").arg(index + 1).arg(language);
    if (overlay.Configure(options.subtitleStream, title->palette, map.get()))
        return true;
    subtitleLabel.clear();
    return Fail(DiscError::ReadFailed, QStringLiteral("the DVD subtitle decoder cannot be set up"));
}

bool FrameReader::Impl::StartRun(const VobuRef& from)
{
    // Key pictures alone: the rest of each VOBU is not even read.
    stream->SetFirstPicturesOnly(options.keyPicturesOnly);
    stream->Start(from.cell, from.sector);
    if (overlay.active()) {
        // A subtitle shown from before the run began: its unit lies back there.
        overlay.Reset();
        const qint64 back = qint64(SubpictureOverlay::kLookBackSeconds) * title->rate.nominal();
        overlay.ReadBack(vobs.get(), title->cells, map->Locate(qMax<qint64>(0, feedFrom - back)), from);
    }
    ready.clear();
    coded.clear();
    deinterlacer.Reset();
    lastDecoded = -1;
    decodedUpTo = -1;
    resync = false;
    firstSeen = false;
    drained = false;
    if (!decoder.Restart(stream.get(), map.get(), options.threads, options.lowres)) {
        if (stream->error() != DiscError::None)
            return Fail(stream->error(), QStringLiteral("the title's first sectors cannot be read"));
        return Fail(DiscError::ReadFailed, QStringLiteral("the MPEG-2 decoder cannot be set up"));
    }
    decoder.SetKeyPicturesOnly(options.keyPicturesOnly);
    return true;
}

bool FrameReader::Impl::SeekTo(qint64 frame)
{
    if (!title || frame < 0 || frame >= title->frameCount)
        return false;
    error = DiscError::None;
    detail.clear();
    target = frame;
    coveredUpTo = frame;
    lost = 0;
    feedFrom = qMax<qint64>(0, frame - (deinterlacer.active() ? kFilterContext : 0));
    runStart = map->Locate(feedFrom);
    stepsBack = 0;
    return StartRun(runStart);
}

AvFramePtr FrameReader::Impl::NextPicture()
{
    if (!title || !stream)
        return nullptr;
    lost = 0;
    for (;;) {
        if (!ready.empty()) {
            AvFramePtr picture = std::move(ready.front());
            ready.pop_front();
            const auto known = coded.find(picture->pts);
            const bool interlaced = known != coded.end() ? known->second.interlaced : picture->interlaced_frame != 0;
            const qint64 upTo = known != coded.end() ? known->second.upTo : picture->pts + 1;
            coded.erase(coded.begin(), coded.upper_bound(picture->pts));
            if (picture->pts < target) {
                coveredUpTo = qMax(coveredUpTo, upTo);
                continue;
            }
            lost = qMax<qint64>(0, picture->pts - qMax(target, coveredUpTo));
            target = picture->pts + 1;
            coveredUpTo = qMax(target, upTo);
            lastInterlaced = interlaced;
            return picture;
        }
        if (error != DiscError::None)
            return nullptr;
        if (drained) {
            // The frames the title declares past the last picture it gave.
            const qint64 from = qMax(target, coveredUpTo);
            if (title && from < title->frameCount) {
                lost = title->frameCount - from;
                target = coveredUpTo = title->frameCount;
            }
            return nullptr;
        }
        AvFramePtr picture = decoder.Next(feedFrom);
        if (!picture) {
            if (stream->error() != DiscError::None) {
                Fail(stream->error(), stream->error() == DiscError::Encrypted
                                          ? QStringLiteral("the title's video is scrambled")
                                          : QStringLiteral("a sector of the title cannot be read"));
                return nullptr;
            }
            if (decoder.failed()) {
                Fail(DiscError::ReadFailed, QStringLiteral("the title's video cannot be decoded"));
                return nullptr;
            }
            // The end of the title: what the deinterlacer holds comes out.
            if (deinterlacer.active() && !deinterlacer.Drain(ready)) {
                Fail(DiscError::ReadFailed, QStringLiteral("the deinterlace filter failed"));
                return nullptr;
            }
            drained = true;
            continue;
        }

        // A picture that cannot be numbered is left out: a frame missing is
        // a gap the caller sees, a number made up would shift the frames.
        if (picture->pts == VideoDecoder::kUnplacedPts)
            continue;
        qint64 number, upTo;
        if (picture->pts != AV_NOPTS_VALUE) {
            number = map->FrameAt(picture->pts);
            // A repeat-field flag holds the picture half a frame longer per field.
            const int64_t period = map->FramePeriod();
            upTo = qMax(number + 1, map->FrameAt(picture->pts + period + picture->repeat_pict * period / 2));
        } else {
            number = lastDecoded >= 0 ? lastDecoded + 1 : runStart.firstFrame;
            upTo = number + 1;
        }
        if (!firstSeen) {
            firstSeen = true;
            // The run began too late for the frame it wants: the pictures
            // before this one need the VOBU before.
            if (number > feedFrom && stepsBack < kMaxStepsBack) {
                if (const std::optional<VobuRef> before = map->Before(runStart)) {
                    ++stepsBack;
                    runStart = *before;
                    if (!StartRun(runStart))
                        return nullptr;
                    continue;
                }
            }
        }
        // A number again (damaged data), one before the run keeps, or one
        // past the title's end as the disc declares it: not handed out.
        if (number <= lastDecoded || number >= title->frameCount)
            continue;
        // Later than the last picture's time reaches: pictures were lost on
        // the way, and the ones up to the next I picture are built on them.
        // (Before the frame the run keeps, pictures nothing refers to are
        // not decoded at all: no continuity to go by there.)
        if (lastDecoded >= 0 && number > qMax(decodedUpTo, feedFrom))
            resync = true;
        if (resync) {
            if (picture->pict_type != AV_PICTURE_TYPE_I)
                continue;
            resync = false;
        }
        lastDecoded = number;
        decodedUpTo = upTo;
        if (number < feedFrom)
            continue;
        picture->pts = number;
        coded[number] = Coded{picture->interlaced_frame != 0, upTo};
        if (!deinterlacer.active()) {
            ready.push_back(std::move(picture));
        } else if (!deinterlacer.Push(picture.get(), ready)) {
            Fail(DiscError::ReadFailed, QStringLiteral("the deinterlace filter failed"));
            return nullptr;
        }
    }
}

FrameReader::FrameReader() : d(std::make_unique<Impl>())
{
    QuietFfmpeg();
}

FrameReader::~FrameReader() = default;

bool FrameReader::Open(const QString& path)
{
    Impl& i = *d;
    i.CloseTitle();
    i.disc.reset();
    i.error = DiscError::None;
    i.detail.clear();
    i.structure = ReadDiscStructure(path);
    if (!i.structure.ok())
        return i.Fail(i.structure.error, i.structure.detail);
    i.disc = DvdDisc::Open(path);
    if (!i.disc)
        return i.Fail(DiscError::NotADisc, QStringLiteral("%1 does not open as a DVD-Video").arg(path));
    return true;
}

const DiscStructure& FrameReader::Structure() const
{
    return d->structure;
}

bool FrameReader::SelectTitle(int number)
{
    Impl& i = *d;
    i.CloseTitle();
    if (!i.disc)
        return i.Fail(DiscError::NotADisc, QStringLiteral("no disc is open"));
    const TitleInfo* listed = i.structure.Title(number);
    if (!listed)
        return i.Fail(DiscError::NoSuchTitle, QStringLiteral("the disc has no title %1").arg(number));
    i.titleSetIfo = i.disc->OpenIfo(listed->titleSet);
    i.vobs = i.disc->OpenTitleVobs(listed->titleSet);
    if (!i.titleSetIfo || !i.vobs)
        return i.Fail(DiscError::Damaged, QStringLiteral("title set %1 cannot be opened").arg(listed->titleSet));
    i.title = *listed;
    i.map = std::make_unique<TitleMap>(i.vobs.get(), i.titleSetIfo->vts_vobu_admap, *i.title);
    i.stream = std::make_unique<VobStream>(i.vobs.get(), i.title->cells);
    i.stream->SetPackWatcher([&i](const uint8_t* sector, int cell) { i.overlay.Watch(sector, cell); });
    if (!i.ChooseSubtitles()) {
        i.CloseTitle();
        return false;
    }
    i.deinterlacer.SetMode(i.options.deinterlace, i.title->rate);

    // A scrambled disc shows in its first sectors: say so at once rather
    // than at the first picture.
    i.stream->Start(0, i.title->cells.first().firstSector);
    uint8_t probe[kSectorSize];
    i.stream->Read(probe, sizeof probe);
    const DiscError probed = i.stream->error();
    if (probed == DiscError::None && i.SeekTo(0))
        return true;
    i.title.reset(); // a title that cannot be read is not chosen
    i.stream.reset();
    i.map.reset();
    if (probed == DiscError::Encrypted)
        return i.Fail(DiscError::Encrypted, QStringLiteral("title %1's video is scrambled").arg(number));
    if (probed != DiscError::None)
        return i.Fail(probed, QStringLiteral("title %1's first sectors cannot be read").arg(number));
    return false; // SeekTo said why
}

const TitleInfo* FrameReader::Title() const
{
    return d->title ? &*d->title : nullptr;
}

void FrameReader::SetOptions(const ReaderOptions& options)
{
    Impl& i = *d;
    const bool subtitles = options.subtitleStream != i.options.subtitleStream;
    const bool modeChanged = options.deinterlace != i.options.deinterlace;
    const bool rerun = i.title && (modeChanged || options.threads != i.options.threads
                                   || options.lowres != i.options.lowres
                                   || options.keyPicturesOnly != i.options.keyPicturesOnly || subtitles);
    i.options = options;
    if (!i.title)
        return;
    // The filter keeps the pictures it holds while its mode stays: a change
    // of the conversion alone reads on where it stands.
    if (modeChanged)
        i.deinterlacer.SetMode(options.deinterlace, i.title->rate);
    if (subtitles && !i.ChooseSubtitles())
        return; // Error() says why; the frames come without it
    if (rerun && i.target < i.title->frameCount)
        i.SeekTo(i.target);
}

const ReaderOptions& FrameReader::Options() const
{
    return d->options;
}

bool FrameReader::Seek(qint64 frame)
{
    return d->SeekTo(frame);
}

qint64 FrameReader::Position() const
{
    return d->target;
}

qint64 FrameReader::SeekStart(qint64 frame)
{
    Impl& i = *d;
    if (!i.title || !i.map || frame < 0 || frame >= i.title->frameCount)
        return -1;
    return qBound<qint64>(0, i.map->Locate(frame).firstFrame, frame);
}

std::optional<DecodedFrame> FrameReader::Read()
{
    Impl& i = *d;
    const AvFramePtr picture = i.NextPicture();
    if (!picture)
        return std::nullopt;
    const QSize display = DisplaySizeOf(QSize(picture->width, picture->height), i.title->wide);
    // The frame's size to show and what it is, however its picture comes.
    const auto described = [&](DecodedFrame frame) {
        frame.displaySize = display;
        frame.info = i.InfoOf(picture->pts);
        frame.info.subtitles = i.subtitleLabel;
        frame.interlaced = i.lastInterlaced;
        return frame;
    };
    if (i.options.planesOnly && !i.overlay.active() && IsPlanar420(picture.get())) {
        // Shares the decoder's buffers (reference-counted), no copy.
        AVFrame* source = av_frame_clone(picture.get());
        if (!source) {
            i.Fail(DiscError::ReadFailed, QStringLiteral("a picture cannot be kept"));
            return std::nullopt;
        }
        DecodedFrame frame;
        frame.source = SharedFrame(source);
        return described(std::move(frame));
    }
    QImage image = i.converter.Convert(picture.get(),
                                       i.options.displaySize ? display : QSize(picture->width, picture->height),
                                       i.options.quick);
    if (image.isNull()) {
        i.Fail(DiscError::ReadFailed, QStringLiteral("a picture cannot be converted to RGB"));
        return std::nullopt;
    }
    if (i.overlay.active()) {
        // Every subpicture that can cover the frame is read first.
        while (!i.overlay.SeenPast(picture->pts)) {
            if (!i.stream->ReadAhead()) {
                i.overlay.SawEnd();
                break;
            }
        }
        i.overlay.Paint(image, picture->pts, QSize(picture->width, picture->height));
    }
    DecodedFrame frame;
    frame.image = std::make_shared<const QImage>(std::move(image));
    // Shares the decoder's buffers (reference-counted), no copy; only when
    // the image is that picture's conversion alone (no subtitle burnt in).
    const bool plain = i.options.keepSource && !i.overlay.active();
    if (AVFrame* source = plain ? av_frame_clone(picture.get()) : nullptr)
        frame.source = SharedFrame(source);
    return described(std::move(frame));
}

std::optional<FrameInfo> FrameReader::Skip()
{
    const AvFramePtr picture = d->NextPicture();
    if (!picture)
        return std::nullopt;
    return d->InfoOf(picture->pts);
}

std::optional<FrameInfo> FrameReader::ReadLuma(const std::function<void(const LumaView&)>& use)
{
    const AvFramePtr picture = d->NextPicture();
    if (!picture)
        return std::nullopt;
    use(LumaView{picture->data[0], picture->linesize[0], picture->width, picture->height});
    return d->InfoOf(picture->pts);
}

qint64 FrameReader::Lost() const
{
    return d->lost;
}

DiscError FrameReader::Error() const
{
    return d->error;
}

QString FrameReader::ErrorDetail() const
{
    return d->detail;
}

} // namespace framelift
