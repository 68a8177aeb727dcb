#pragma once
// The program's own INI reader, for the language packs and Preferences.ini:
// "[section]" lines, "key=value" lines and ";" comments. Section and key
// names compare without regard to case; a value is trimmed of blanks and
// unquoted (a value in matching double or single quotes loses them); of a
// key given twice in a section the first counts. Lines end at LF, CR LF or
// CR alone; a section line without its "]" names the rest of the line.
//
// The document keeps every line as it was read, so writing it back changes
// only the values that were set and keeps everything it does not know.
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace framelift {

class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(const QString& text);

    // The entries of every section of that name, keys case-folded.
    QHash<QString, QString> Section(const QString& name) const;
    // One value; nothing when the section or the key is not there.
    std::optional<QString> Value(const QString& section, const QString& key) const;

    // Sets a value: the line that gives it now is rewritten in place; a key
    // not there yet goes after the last entry of its section, and a section
    // not there yet is added at the end.
    void SetValue(const QString& section, const QString& key, const QString& value);

    // Every line, each ended by CR LF; "" for an empty document.
    QString Text() const;
    bool isEmpty() const { return lines_.isEmpty(); }

private:
    enum class Kind { Other, Section, Entry };
    struct Line {
        QString raw;
        Kind kind = Kind::Other;
        QString name;  // case-folded section name or key
        QString value; // an entry's value, trimmed and unquoted
    };
    // Calls visit(line index, case-folded section the line is in) for every entry.
    template <typename F> void ForEachEntry(F&& visit) const;

    QList<Line> lines_;
};

} // namespace framelift
