// What a VOB sector holds, on arbitrary sectors: the input (cut or padded
// with zeros to 2048 bytes) in a block of exactly one sector. Nothing is read
// outside it, and the two readings agree: a sector with navigation times is
// a navigation pack, and only a video pack can be scrambled.
#include "fuzzinput.h"

#include "disc/dvdpacks.h"

#include <cstdint>
#include <cstring>
#include <memory>

using namespace framelift;
using framelift::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<std::uint8_t[]> sector(new std::uint8_t[kSectorSize]);
    fuzz::Input(data, size).Fill(sector.get(), kSectorSize);
    const PackInfo pack = InspectPack(sector.get());
    if (pack.scrambled && pack.kind != PackKind::Video)
        Fail("a pack other than video is scrambled");
    if (NavTimesOf(sector.get()) && pack.kind != PackKind::Nav)
        Fail("navigation times in a pack that is not a navigation pack");
    return 0;
}
