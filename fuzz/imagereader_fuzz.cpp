// ReadImageMetadata on arbitrary bytes: as they come, after a PNG signature
// and after a JPEG start marker, each in a block of exactly their size so a
// read past the end is caught. It never crashes, never reads out of bounds,
// and never gives more text than the bytes hold.
#include "fuzzinput.h"

#include "capture/imagemetadata.h"

#include <cstdint>

using namespace framelift;
using framelift::fuzz::Fail;

namespace {

void Read(const QByteArray& bytes)
{
    const fuzz::ExactBytes exact(bytes);
    const ImageMetadata found = ReadImageMetadata(exact.view());
    qsizetype characters = 0;
    for (const MetadataEntry& e : found) {
        if (e.key.isEmpty())
            Fail("an entry without a key");
        characters += e.key.size() + e.value.size();
    }
    // Every character comes from at least one byte (Latin-1 or UTF-8; an
    // escape is longer than what it stands for).
    if (characters > bytes.size())
        Fail("more text than the bytes hold");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Read(bytes);
    Read(QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes);
    Read(QByteArray("\xff\xd8", 2) + bytes);
    return 0;
}
