#pragma once
// The program's own files (Config.cfg, Preferences.ini, Skin.skf, the two
// logs, the language packs, the help pages) are read, replaced and appended
// to only when they are regular files. A symbolic link to a regular file is
// followed: people keep settings in dotfile repositories, and a write keeps
// the link and updates its target. A FIFO, device, socket or folder in their
// place is never opened for writing, never replaced and never waited on:
// every open is non-blocking and the type is checked on the open descriptor
// before a byte is read or written.
#include <QByteArray>
#include <QString>

#include <functional>

namespace framelift {

enum class OwnFileStatus {
    Ok,
    Missing,    // nothing by that name (or a link to nothing)
    NotRegular, // a FIFO, device, socket or folder: left untouched
    Failed,     // it could not be opened, read or written; see reason
};

struct OwnFileRead {
    OwnFileStatus status = OwnFileStatus::Missing;
    QByteArray bytes;
    bool atEnd = false;   // bytes hold the whole file
    QString reason;       // why, when status is not Ok
    bool ok() const { return status == OwnFileStatus::Ok; }
};

// Reads path's first bytes, at most maxBytes. When enough is given it is
// asked after every chunk (the bytes so far, whether they are the whole
// file) and reading stops as soon as it says the format needs no more, so a
// long line is read no further than the format needs.
OwnFileRead ReadOwnFile(const QString& path, qint64 maxBytes,
                        const std::function<bool(const QByteArray& bytes, bool atEnd)>& enough = {});

// True when path names a regular file (links followed).
bool IsOwnRegularFile(const QString& path);

// What a path is, in words for a message: "a folder", "a FIFO", ...
QString OwnFileKind(const QString& path);

// Replaces the contents of path with bytes in one step: a new file written
// beside the target and renamed over it, so a crash or a full disk leaves the
// old file whole. A link is kept and its target replaced. False, with the
// reason, when path is not a regular file or the new file cannot be written.
bool ReplaceOwnFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Appends bytes in a single write, creating the file when missing. A short
// write (a full disk) is taken back, so the file only ever gains whole records.
bool AppendOwnFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Appends one record to a file that several processes append to at once
// (the manifest of saved images), as AppendOwnFile does, but under an
// exclusive flock of the file: the check whether the file is still empty
// (then firstRecord, a header, goes first, once), the write and the taking
// back of a short write are one step for every process that appends this
// way, so no process ever truncates another's record or writes a second
// header. O_APPEND alone would keep whole writes apart, but not the header
// check or the taking back. A record after a torn last line (a crash of the
// system) starts on a line of its own.
bool AppendSharedRecord(const QString& path, const QByteArray& record, const QByteArray& firstRecord,
                        QString* reason = nullptr);

// Keeps a copy of the regular file at path as backupPath (replacing an older
// backup that is a regular file). False, with the reason, when it cannot.
bool BackUpOwnFile(const QString& path, const QString& backupPath, QString* reason = nullptr);

} // namespace framelift
