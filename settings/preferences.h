#pragma once
// Preferences.ini beside Config.cfg: what the six settings of Config.cfg do
// not hold, in sections ("[Video]", "[Playback]", ...). UTF-8 with CR LF,
// read with the program's own INI reader. A missing file, key or value, or a
// damaged one, means the key's default. Writing keeps every line the program
// does not know (other keys, comments, sections of later versions) and goes
// through the own-file layer's one-step replace, so a crash or a full disk
// leaves the old file whole.
//
// A key is one line (settings/preferencekeys.h): its section, its name, its
// default and how its text reads and writes.
#include "settings/inifile.h"
#include "system/programpaths.h"

#include <QString>

#include <optional>

namespace framelift {

template <typename T>
struct PreferenceKey {
    const char* section;
    const char* name;
    T fallback;
    std::optional<T> (*parse)(const QString& text); // nothing for a value it cannot take
    QString (*format)(T value);
};

enum class PreferencesStatus {
    Read,       // the file was read
    Missing,    // there is none yet: every key has its default
    Damaged,    // not text this program writes (a NUL byte, UTF-16): every key has its default
    Unreadable, // not a regular file, or it could not be read: every key has its default
};

// Preferences.ini larger than this is read only this far (whole lines).
inline constexpr qint64 kMaxPreferencesBytes = 1024 * 1024;

class Preferences {
public:
    // Reads the file of paths (ProgramPaths::PreferencesFile). Never throws.
    PreferencesStatus Load(const ProgramPaths& paths);
    // The same from bytes, for tests and the file layer.
    PreferencesStatus LoadBytes(const QByteArray& bytes);
    PreferencesStatus status() const { return status_; }

    template <typename T> T Get(const PreferenceKey<T>& key) const
    {
        const std::optional<QString> text = doc_.Value(QString::fromLatin1(key.section), QString::fromLatin1(key.name));
        if (!text)
            return key.fallback;
        const std::optional<T> value = key.parse(*text);
        return value ? *value : key.fallback;
    }
    // Changes the value in memory; Save writes it.
    template <typename T> void Set(const PreferenceKey<T>& key, T value)
    {
        doc_.SetValue(QString::fromLatin1(key.section), QString::fromLatin1(key.name), key.format(value));
    }

    // The file's bytes as Save writes them.
    QByteArray Bytes() const;
    // Writes the file in one step. A damaged file is kept as
    // Preferences.ini.bak first. False, with the path and the reason in
    // *error, when it could not be written.
    bool Save(QString* error = nullptr);

private:
    ProgramPaths paths_;
    IniDocument doc_;
    PreferencesStatus status_ = PreferencesStatus::Missing;
};

} // namespace framelift
