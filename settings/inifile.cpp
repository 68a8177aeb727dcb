/*
 * Keeps an INI text as its list of lines. Each line holds its raw text, plus a case-folded name
 * for section headers and key=value entries, so lookups ignore case. A rewrite keeps every
 * untouched line, comments included, exactly as it stood. Entries above the first section header
 * are never found or changed, and Text() joins the lines with CR LF.
 */
#include "settings/inifile.h"

namespace framelift {
namespace {

// Only spaces and tabs count as blanks; other whitespace stays part of a name or value.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView TrimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

// Strips one matching pair of double or single quotes: 'a b' gives a b, while 'a" stays as it is.
QString Unquoted(QStringView value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2).toString();
    return value.toString();
}

} // namespace

IniDocument::IniDocument(const QString& text)
{
    // At most one line per line end, and one after the last.
    lines_.reserve(text.count(u'\n') + text.count(u'\r') + 1);
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        Line line;
        line.raw = text.sliced(pos, end - pos);
        pos = end;
        // CR LF, CR alone and LF alone each end one line; LF followed by CR is two ends, which
        // gives an empty line. A line end at the very end of the text adds no empty line.
        if (pos < text.size() && text[pos] == u'\r')
            ++pos;
        if (pos < text.size() && text[pos] == u'\n')
            ++pos;

        const QStringView t = TrimBlanks(line.raw);
        if (!t.isEmpty() && t.front() == u'[') {
            qsizetype close = t.indexOf(u']');
            // A header without ']' takes the rest of the line as its name, so "[Main" names main.
            if (close < 0)
                close = t.size();
            line.kind = Kind::Section;
            line.name = TrimBlanks(t.sliced(1, close - 1)).toString().toCaseFolded();
        } else if (!t.isEmpty() && t.front() != u';') {
            const qsizetype equals = t.indexOf(u'=');
            if (equals >= 0) {
                line.name = TrimBlanks(t.first(equals)).toString().toCaseFolded();
                if (!line.name.isEmpty()) {
                    line.kind = Kind::Entry;
                    line.value = Unquoted(TrimBlanks(t.sliced(equals + 1)));
                }
            }
        }
        lines_ << std::move(line);
    }
}

template <typename F> void IniDocument::ForEachEntry(F&& visit) const
{
    QString section; // lines before the first section line belong to none
    bool inAny = false;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Kind::Section) {
            section = l.name;
            inAny = true;
        } else if (l.kind == Kind::Entry && inAny) {
            visit(i, section);
        }
    }
}

QHash<QString, QString> IniDocument::Section(const QString& name) const
{
    const QString wanted = name.toCaseFolded();
    QHash<QString, QString> entries;
    ForEachEntry([&](qsizetype i, const QString& section) {
        // When a key repeats, in one header or in two headers of the same name, the first value
        // wins.
        if (section == wanted && !entries.contains(lines_[i].name))
            entries.insert(lines_[i].name, lines_[i].value);
    });
    return entries;
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& key) const
{
    const QString s = section.toCaseFolded(), k = key.toCaseFolded();
    std::optional<QString> found;
    ForEachEntry([&](qsizetype i, const QString& in) {
        if (!found && in == s && lines_[i].name == k)
            found = lines_[i].value;
    });
    return found;
}

void IniDocument::SetValue(const QString& section, const QString& key, const QString& value)
{
    const QString s = section.toCaseFolded(), k = key.toCaseFolded();
    qsizetype given = -1, lastInSection = -1;
    ForEachEntry([&](qsizetype i, const QString& in) {
        // Sections that share a name count as one, so lastInSection ends on the last entry under
        // any header of that name.
        if (in != s)
            return;
        lastInSection = i;
        if (given < 0 && lines_[i].name == k)
            given = i;
    });
    Line line;
    line.raw = key + u'=' + value;
    line.kind = Kind::Entry;
    line.name = k;
    line.value = value;
    // An existing key is replaced in place, and its raw line is rebuilt from the key as given.
    if (given >= 0) {
        lines_[given] = std::move(line);
        return;
    }
    if (lastInSection < 0) {
        // An empty section of that name takes the key; otherwise a new one.
        for (qsizetype i = 0; i < lines_.size(); ++i)
            if (lines_[i].kind == Kind::Section && lines_[i].name == s)
                lastInSection = i;
    }
    if (lastInSection >= 0) {
        lines_.insert(lastInSection + 1, std::move(line));
        return;
    }
    // A blank line separates a new section from text that does not already end in one.
    if (!lines_.isEmpty() && !TrimBlanks(lines_.last().raw).isEmpty())
        lines_ << Line{};
    lines_ << Line{u'[' + section + u']', Kind::Section, s, {}};
    lines_ << std::move(line);
}

QString IniDocument::Text() const
{
    qsizetype size = 0;
    // The two extra characters per line are the CR LF appended below.
    for (const Line& l : lines_)
        size += l.raw.size() + 2;
    QString text;
    text.reserve(size);
    for (const Line& l : lines_) {
        text += l.raw;
        text += u"\r\n";
    }
    return text;
}

} // namespace framelift
