/*
 * Finds the MPEG-2 picture header in a packet and fills in missing picture times from it.
 * FindPictureHeader scans start codes and notes a GOP header on the way. PictureTimes keeps the
 * time of temporal reference 0 for the current GOP and adds reference times period to it.
 */
#include "disc/picturetimes.h"

namespace framelift {

std::optional<PictureHeader> FindPictureHeader(const uint8_t* data, int size)
{
    PictureHeader header;
    for (int i = 0; i + 5 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const uint8_t code = data[i + 3];
        if (code == 0xb8) {
            header.gopStart = true;
        } else if (code == 0x00) {
            // A ten-bit value: byte 4 shifted left by two, plus the top two bits of byte 5. The
            // bytes 0x03 and 0x40 give 13.
            header.temporalReference = data[i + 4] << 2 | data[i + 5] >> 6;
            return header;
        }
        i += 2;
    }
    return std::nullopt;
}

std::optional<int64_t> PictureTimes::Fill(const uint8_t* data, int size, std::optional<int64_t> time,
                                          int64_t period)
{
    const std::optional<PictureHeader> header = FindPictureHeader(data, size);
    if (!header)
        return time;
    // A new GOP drops the old base, so an unstamped picture gets no time until a stamped one sets
    // a new base.
    if (header->gopStart)
        base_.reset();
    if (time) {
        base_ = *time - header->temporalReference * period;
        return time;
    }
    if (base_)
        return *base_ + header->temporalReference * period;
    return std::nullopt;
}

} // namespace framelift
