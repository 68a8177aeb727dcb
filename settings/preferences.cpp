#include "settings/preferences.h"

#include "system/ownfile.h"

#include <QDir>
#include <QStringDecoder>

namespace framelift {

PreferencesStatus Preferences::Load(const ProgramPaths& paths)
{
    paths_ = paths;
    doc_ = IniDocument();
    try {
        const OwnFileRead read = ReadOwnFile(paths.PreferencesFile(), kMaxPreferencesBytes);
        if (read.status == OwnFileStatus::Missing)
            return status_ = PreferencesStatus::Missing;
        if (!read.ok())
            return status_ = PreferencesStatus::Unreadable;
        QByteArray bytes = read.bytes;
        if (!read.atEnd)
            bytes.truncate(bytes.lastIndexOf('\n') + 1); // whole lines only
        return LoadBytes(bytes);
    } catch (...) {
        // Only memory can run out here; the defaults stand.
        doc_ = IniDocument();
        return status_ = PreferencesStatus::Unreadable;
    }
}

PreferencesStatus Preferences::LoadBytes(const QByteArray& bytes)
{
    doc_ = IniDocument();
    // A NUL byte is never in a text this program writes: UTF-16, or binary.
    if (bytes.contains('\0'))
        return status_ = PreferencesStatus::Damaged;
    // Byte-order marks before the text are dropped, however many: the file
    // is written without one, so reading what was written gives it back.
    QByteArrayView body(bytes);
    while (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        return status_ = PreferencesStatus::Damaged;
    doc_ = IniDocument(text);
    return status_ = PreferencesStatus::Read;
}

QByteArray Preferences::Bytes() const
{
    return doc_.Text().toUtf8();
}

bool Preferences::Save(QString* error)
{
    const QString path = paths_.PreferencesFile();
    QString reason;
    bool written = paths_.EnsureWriteFolder(&reason);
    // What was not text is kept aside once before it is replaced.
    if (written && status_ == PreferencesStatus::Damaged) {
        written = BackUpOwnFile(path, path + QStringLiteral(".bak"), &reason);
        if (written)
            status_ = PreferencesStatus::Read;
        else
            reason = QStringLiteral("no copy of the damaged file could be kept (%1)").arg(reason);
    }
    if (written)
        written = ReplaceOwnFile(path, Bytes(), &reason);
    if (written && status_ != PreferencesStatus::Unreadable)
        status_ = PreferencesStatus::Read;
    if (!written && error)
        *error = QStringLiteral("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), reason);
    return written;
}

} // namespace framelift
