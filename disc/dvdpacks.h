#pragma once
// What one 2048-byte sector of a DVD-Video's VOB files holds: a navigation
// pack (with the VOBU's presentation times), a video pack (with the PES
// scrambling bits that mark CSS), or anything else. Pure functions on bytes:
// the sectors are outside input.
#include <cstdint>
#include <optional>

namespace framelift {

inline constexpr int kSectorSize = 2048;

enum class PackKind { Invalid, Nav, Video, Other };

struct PackInfo {
    PackKind kind = PackKind::Invalid;
    bool scrambled = false; // the PES header's scrambling control is not 00
};

PackInfo InspectPack(const uint8_t* sector);

// A navigation pack's VOBU start and end presentation times (90 kHz), and
// how far into its cell the VOBU starts, in frames (the DSI packet's cell
// elapsed time, a BCD time code at 25 or 30 frames a second), when the pack
// gives one: with it any VOBU of a cell says where the cell's clock starts.
struct NavTimes {
    uint32_t startPtm = 0;
    uint32_t endPtm = 0;
    std::optional<int64_t> cellElapsedFrames;
};
std::optional<NavTimes> NavTimesOf(const uint8_t* sector);

// Where a VOBU's parts end, from its navigation pack's DSI packet, in
// sectors after the pack: the VOBU's last sector, and the last sector of
// its first reference picture (the I picture that opens it). Nothing when
// the pack gives no sound values (the first reference picture must lie
// inside the VOBU).
struct VobuExtent {
    uint32_t end = 0;
    uint32_t firstReferenceEnd = 0;
};
std::optional<VobuExtent> VobuExtentOf(const uint8_t* sector);

// A subpicture packet: private stream 1 with a substream 0x20-0x3F. data
// points into the sector, after the substream byte; pts is on the cell's
// clock (90 kHz), when the packet gives one (the first of a subpicture unit
// does).
struct SubpicturePacket {
    int stream = 0; // 0-31
    std::optional<int64_t> pts;
    const uint8_t* data = nullptr;
    int size = 0;
};
std::optional<SubpicturePacket> SubpicturePacketOf(const uint8_t* sector);

} // namespace framelift
