#include "disc/dvdpacks.h"

#include <algorithm>

namespace framelift {

namespace {

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool StartCode(const uint8_t* p, uint8_t id)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == id;
}

// The offset of the first packet after an MPEG-2 pack header; 0 when the
// sector does not start with one.
int AfterPackHeader(const uint8_t* sector)
{
    if (!StartCode(sector, 0xba) || (sector[4] & 0xc0) != 0x40)
        return 0;
    return 14 + (sector[13] & 0x07);
}

// A BCD byte's value; -1 when a digit is not decimal.
int Bcd(uint8_t b)
{
    return (b >> 4) > 9 || (b & 0x0f) > 9 ? -1 : (b >> 4) * 10 + (b & 0x0f);
}

// The cell elapsed time of a navigation pack's DSI packet in frames.
std::optional<int64_t> CellElapsedFrames(const uint8_t* sector)
{
    // The DSI packet (private stream 2, substream 1) follows the PCI packet
    // at 0x400; its general information holds the time at 0x423: hours,
    // minutes, seconds in BCD, then the rate in the top two bits (01: 25,
    // 11: 30 frames a second) and the frames in BCD.
    if (!StartCode(sector + 0x400, 0xbf) || sector[0x406] != 0x01)
        return std::nullopt;
    const uint8_t* t = sector + 0x423;
    const int rateBits = t[3] >> 6;
    const int rate = rateBits == 1 ? 25 : rateBits == 3 ? 30 : 0;
    const int hours = Bcd(t[0]), minutes = Bcd(t[1]), seconds = Bcd(t[2]), frames = Bcd(t[3] & 0x3f);
    if (rate == 0 || hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || frames < 0
        || frames >= rate)
        return std::nullopt;
    return (int64_t(hours * 60 + minutes) * 60 + seconds) * rate + frames;
}

} // namespace

PackInfo InspectPack(const uint8_t* sector)
{
    const int at = AfterPackHeader(sector);
    if (at == 0)
        return {};
    const uint8_t* pes = sector + at;
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1)
        return {};
    // A navigation pack carries a system header, then the PCI packet.
    if (pes[3] == 0xbb)
        return {PackKind::Nav, false};
    if (pes[3] == 0xe0) {
        // An MPEG-2 PES header: '10', then two scrambling control bits. CSS
        // sets them on every scrambled sector; a decryption library clears
        // them when it unscrambles one.
        const bool mpeg2 = (pes[6] & 0xc0) == 0x80;
        return {PackKind::Video, mpeg2 && (pes[6] & 0x30) != 0};
    }
    return {PackKind::Other, false};
}

std::optional<NavTimes> NavTimesOf(const uint8_t* sector)
{
    // A navigation pack has a fixed layout: pack header (14 bytes), system
    // header (24), then the PCI packet (private stream 2, substream 0)
    // whose general information holds the VOBU's start and end times.
    if (AfterPackHeader(sector) != 14 || !StartCode(sector + 14, 0xbb) || !StartCode(sector + 0x26, 0xbf)
        || sector[0x2c] != 0x00)
        return std::nullopt;
    NavTimes t;
    t.startPtm = Be32(sector + 0x39);
    t.endPtm = Be32(sector + 0x3d);
    t.cellElapsedFrames = CellElapsedFrames(sector);
    return t;
}

std::optional<VobuExtent> VobuExtentOf(const uint8_t* sector)
{
    // The DSI packet's general information (see CellElapsedFrames): the
    // VOBU's end address at 0x40f, its first reference picture's at 0x413.
    if (AfterPackHeader(sector) != 14 || !StartCode(sector + 14, 0xbb) || !StartCode(sector + 0x400, 0xbf)
        || sector[0x406] != 0x01)
        return std::nullopt;
    const VobuExtent e{Be32(sector + 0x40f), Be32(sector + 0x413)};
    if (e.firstReferenceEnd == 0 || e.firstReferenceEnd > e.end)
        return std::nullopt;
    return e;
}

std::optional<SubpicturePacket> SubpicturePacketOf(const uint8_t* sector)
{
    const int at = AfterPackHeader(sector);
    if (at == 0 || at + 10 > kSectorSize || !StartCode(sector + at, 0xbd))
        return std::nullopt;
    const uint8_t* pes = sector + at;
    // An MPEG-2 PES header: length, two flag bytes, the header's own length.
    if ((pes[6] & 0xc0) != 0x80 || (pes[6] & 0x30) != 0)
        return std::nullopt;
    const int length = pes[4] << 8 | pes[5];
    const int end = std::min(at + 6 + length, kSectorSize);
    const int payload = at + 9 + pes[8];
    if (payload + 1 > end)
        return std::nullopt;
    const uint8_t substream = sector[payload];
    if (substream < 0x20 || substream > 0x3f)
        return std::nullopt;
    SubpicturePacket p;
    p.stream = substream - 0x20;
    if ((pes[7] & 0x80) && pes[8] >= 5) {
        const uint8_t* t = pes + 9;
        p.pts = int64_t(t[0] & 0x0e) << 29 | int64_t(t[1]) << 22 | int64_t(t[2] & 0xfe) << 14 | int64_t(t[3]) << 7
              | int64_t(t[4]) >> 1;
    }
    p.data = sector + payload + 1;
    p.size = end - payload - 1;
    return p;
}

} // namespace framelift
