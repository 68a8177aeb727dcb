// Language packs on arbitrary bytes, in memory: the parse and the lookup the
// window's captions go through. A lookup never exceeds 499 characters and
// never starts with a space; every key comes out case-folded; and the entries
// written back as a pack (each value quoted) read back the same.
#include "fuzzinput.h"

#include "settings/languagekeys.h"
#include "settings/languagereader.h"

#include <cstdint>

using namespace framelift;
using framelift::fuzz::Fail;

namespace {

void CheckLookup(const QString& value)
{
    if (value.size() > 499)
        Fail("a lookup longer than 499 characters");
    if (value.startsWith(u' '))
        Fail("a lookup starting with a space");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::ExactBytes bytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const PackEntries entries = ParsePack(bytes.view());
    QByteArray rewritten = "[Framelift Language Pack]\r\n";
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.key().isEmpty() || it.key() != it.key().toCaseFolded())
            Fail("a key that is empty or not case-folded");
        CheckLookup(PackText(&entries, it.key(), QStringLiteral("d")));
        CheckLookup(PackText(&entries, it.key().toUpper(), QString()));
        rewritten += it.key().toUtf8() + "=\"" + it.value().toUtf8() + "\"\r\n";
    }
    // A key of the table, a made-up one with a long default, and no pack at all.
    CheckLookup(PackText(&entries, QStringLiteral("01"), DefaultText(QStringLiteral("01"))));
    CheckLookup(PackText(&entries, QStringLiteral("zz"), QString(600, u'x')));
    CheckLookup(PackText(nullptr, QStringLiteral("01"), QStringLiteral("  d")));
    if (ParsePack(rewritten) != entries)
        Fail("the entries written back as a pack read differently");
    return 0;
}
