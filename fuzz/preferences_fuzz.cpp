// Preferences.ini on arbitrary bytes: parse, set both keys, write, parse
// again. A value read back is the value written; every other entry of every
// section keeps its value; a damaged file reads as the defaults; and writing
// what was read back gives the same bytes again.
//
// Input: one byte choosing the deinterlace mode, two bytes (little-endian)
// giving the history's megabytes (modulo 4097), then the file's bytes.
#include "fuzzinput.h"

#include "settings/inifile.h"
#include "settings/preferencekeys.h"
#include "settings/preferences.h"

#include <QSet>
#include <QStringDecoder>

#include <cstdint>

using namespace framelift;
using framelift::fuzz::Fail;

namespace {

// The names of the sections the text may have: every line starting (after
// blanks) with "[". Only the names to compare are taken from here; a name
// the file does not have gives two empty sections. The two the program
// writes and the first 16 others: each comparison reads the whole file, and
// a file of hundreds of sections would make each run take milliseconds.
QSet<QString> SectionNames(const QString& text)
{
    QSet<QString> names{QStringLiteral("Video"), QStringLiteral("Playback"), QString()};
    // Lines end at LF, CR LF or CR alone.
    for (qsizetype at = 0; at < text.size() && names.size() < 19;) {
        qsizetype end = at;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        QStringView line = QStringView(text).mid(at, end - at);
        while (line.startsWith(u' ') || line.startsWith(u'\t'))
            line = line.mid(1);
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            names << line.mid(1, close < 0 ? -1 : close - 1).trimmed().toString();
        }
        at = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    }
    return names;
}

QString Utf8(const QByteArray& bytes)
{
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return utf8.decode(body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const QList<DeinterlaceMode> modes = AllDeinterlaceModes();
    const DeinterlaceMode mode = modes[in.Byte() % modes.size()];
    const int megabytes = in.Raw<std::uint16_t>() % 4097;
    const fuzz::ExactBytes file(in.Rest());

    Preferences prefs;
    const PreferencesStatus status = prefs.LoadBytes(file.view());
    if (status != PreferencesStatus::Read && status != PreferencesStatus::Damaged)
        Fail("bytes read as neither read nor damaged");
    if (status == PreferencesStatus::Damaged
        && (prefs.Get(kDeinterlacePreference) != kDeinterlacePreference.fallback
            || prefs.Get(kHistoryMBPreference) != kHistoryMBPreference.fallback))
        Fail("a damaged file does not read as the defaults");
    const QString before = QString::fromUtf8(prefs.Bytes());

    prefs.Set(kDeinterlacePreference, mode);
    prefs.Set(kHistoryMBPreference, megabytes);
    const QByteArray written = prefs.Bytes();

    Preferences again;
    if (again.LoadBytes(written) != PreferencesStatus::Read)
        Fail("what was written does not read");
    if (again.Get(kDeinterlacePreference) != mode || again.Get(kHistoryMBPreference) != megabytes)
        Fail("a value read back is not the value written");
    if (again.Bytes() != written)
        Fail("writing what was read back changes the bytes");

    // Every entry of the file that is not one of the two keys keeps its value.
    const IniDocument old(before), now(Utf8(written));
    const QString deinterlace = QString::fromLatin1(kDeinterlacePreference.name).toCaseFolded();
    const QString history = QString::fromLatin1(kHistoryMBPreference.name).toCaseFolded();
    for (const QString& name : SectionNames(before)) {
        const QHash<QString, QString> was = old.Section(name), is = now.Section(name);
        const QString folded = name.toCaseFolded();
        for (auto it = was.cbegin(); it != was.cend(); ++it) {
            const bool setHere = (folded == u"video" && it.key() == deinterlace)
                || (folded == u"playback" && it.key() == history);
            if (!setHere && is.value(it.key(), QStringLiteral("\x01missing")) != it.value())
                Fail("an entry the program does not set lost its value");
        }
    }
    return 0;
}
