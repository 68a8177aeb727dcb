#pragma once
// Time stamps for the MPEG-2 pictures a disc gives none. A DVD's PES headers
// need not carry a time for every picture (B pictures often have none), and
// counting on from the last decoded picture goes wrong when a seek left
// pictures out. Every picture header carries its temporal reference, its
// place in display order within the GOP, so a picture's time is the time of
// the GOP's reference 0 plus that many frame periods; the GOP's first picture
// (an I picture, which a DVD always stamps) fixes that base. Pure, on the
// bytes of one demuxed packet.
#include <cstdint>
#include <optional>

namespace framelift {

struct PictureHeader {
    int temporalReference = 0;
    bool gopStart = false; // a GOP header comes before the picture in this packet
};

// The first picture header of a packet (one coded picture, perhaps after a
// sequence and a GOP header); nothing when there is none.
std::optional<PictureHeader> FindPictureHeader(const uint8_t* data, int size);

class PictureTimes {
public:
    void Reset() { base_.reset(); }
    // The time of the packet's picture: its own when it has one (which also
    // fixes the GOP's base), otherwise from the base; nothing when neither
    // is known.
    std::optional<int64_t> Fill(const uint8_t* data, int size, std::optional<int64_t> time, int64_t period);

private:
    std::optional<int64_t> base_; // the time of temporal reference 0 in the current GOP
};

} // namespace framelift
