#pragma once
// The subtitle of one subpicture stream of a title as it covers each frame,
// for burning into stills. The stream's packs are shown to it as the title
// is read (Watch); FFmpeg's DVD subtitle decoder makes each subpicture unit
// a picture of four colours, with the title's palette from the IFO. Each
// is kept with its display times from the stream (start and stop commands;
// one without a stop is shown until the next one starts, and a new one
// always replaces the one before). Paint draws the one covering a frame onto
// the frame's image at its place, scaled as the image is (the subpicture is
// in coded pixels, the image may be at the square-pixel size).
//
// A subpicture that began before the stretch read is found by reading back
// (ReadBack) up to kLookBackSeconds before it.
#include "disc/avpointers.h"
#include "disc/discstructure.h"
#include "disc/titlemap.h"

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace framelift {

class SubpictureOverlay {
public:
    // How far before the first frame read a subpicture still shown is looked for.
    static constexpr int kLookBackSeconds = 15;

    SubpictureOverlay() = default;
    ~SubpictureOverlay() = default;
    SubpictureOverlay(const SubpictureOverlay&) = delete;
    SubpictureOverlay& operator=(const SubpictureOverlay&) = delete;

    // Decodes a stream (0-31) of a title with its palette (the program
    // chain's 16 colours, 0x00YYCrCb); -1 decodes nothing. False when the
    // decoder cannot be set up. map must outlive the overlay's use.
    bool Configure(int stream, const std::array<quint32, 16>& palette, const TitleMap* map);
    int stream() const { return stream_; }
    bool active() const { return stream_ >= 0 && map_; }

    // Forgets what was decoded and seen (the reading starts elsewhere).
    void Reset();
    // A pack the reading passed (any but video), from the title's cell.
    void Watch(const uint8_t* sector, int cell);
    // Reads the packs of the title from the VOBU `from` up to, not
    // including, the VOBU `to` (the sectors a run starts after).
    void ReadBack(dvd_file_t* vobs, const QList<CellSpan>& cells, const VobuRef& from, const VobuRef& to);
    // The title's end was reached: nothing more can start.
    void SawEnd() { sawEnd_ = true; }
    // Whether every subpicture that can cover frame was seen: the reading
    // passed a VOBU that starts well after the frame (a pack is always
    // placed before the time it is shown, by less than this margin).
    bool SeenPast(qint64 frame) const;

    // Paints the subpicture covering frame onto image (of a picture whose
    // coded size is coded); false when none covers it.
    bool Paint(QImage& image, qint64 frame, QSize coded) const;

private:
    struct Shown {
        std::optional<int64_t> end; // on the title's clock; none: until the next one
        QRect place;                // in coded pixels
        QImage picture;             // ARGB32, premultiplied
    };
    void Decode(const uint8_t* data, int size, std::optional<int64_t> pts);
    const Shown* Covering(qint64 frame) const;

    int stream_ = -1;
    const TitleMap* map_ = nullptr;
    AvCodecPtr codec_;
    AvPacketPtr packet_;
    std::optional<int64_t> unitTime_; // the time of the unit being gathered (its first packet's)
    bool unitUnplaced_ = false;       // its time lies on a clock that is not known
    std::map<int64_t, Shown> shown_;  // by start time on the title's clock
    std::optional<int64_t> seenUpTo_; // the latest VOBU start the reading passed
    bool sawEnd_ = false;
};

} // namespace framelift
