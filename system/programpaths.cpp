/*
 * Decides where the program reads and writes its files and builds each path from that. Detect
 * chooses one of two layouts. In the portable layout everything lives beside the program. In the
 * installed layout writes go to the XDG config folder, and reads search the user's data folder
 * before the shipped one. PathEnvironment holds the variables that FromProcess reads, and every
 * environment-dependent rule takes it as an argument. Beside that, the file finds a private folder
 * for the lock and hand-over socket, the default snapshot folder and the desktop's preferred
 * language codes.
 */
#include "system/programpaths.h"

#include "system/filenames.h"
#include "system/ownfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace framelift {
namespace {

const QString kAppFolder = QStringLiteral("framelift");

QString Env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
QString BaseFolder(const QString& variable, const QString& home, const QString& fallback)
{
    // A relative or empty variable is ignored: XDG_CONFIG_HOME="conf" gives home + "/.config".
    if (variable.startsWith(u'/'))
        return QDir::cleanPath(variable);
    return QDir::cleanPath(home + u'/' + fallback);
}

QString Join(const QString& folder, const QString& name)
{
    // An empty folder yields the bare name, so the path stays relative instead of becoming
    // "/name".
    return folder.isEmpty() ? name : folder + u'/' + name;
}

// A folder only this user can write: owned by the user, no write bits for
// group or others. Private runtime folders are 0700; made ones are too.
bool IsPrivateFolder(const QString& path, QString* reason)
{
    struct stat st {};
    // lstat rather than stat: a link to a folder is refused, not followed, so the checks apply to
    // the entry itself.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (reason)
            *reason = QStringLiteral("it is not a folder");
        return false;
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        if (reason)
            *reason = QStringLiteral("it is not a folder only this user can write");
        return false;
    }
    return true;
}

// Makes path and its missing parents with mode 0700.
bool MakeFolders(const QString& path, QString* reason)
{
    QFileInfo info(path);
    // An existing folder is accepted whatever its mode; only folders made here get 0700.
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    // Parents are made first, top down; the parent != path test ends the recursion at the root,
    // whose parent is itself.
    if (parent != path && !MakeFolders(parent, reason))
        return false;
    // EEXIST counts as made, so a folder created by another process between the check and mkdir
    // does not fail.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// "de_DE.UTF-8@euro" -> "de"; "" for C and POSIX.
QString LanguageCode(const QString& locale)
{
    QString code = locale.trimmed();
    // Cuts at the first of _ . @ -, so "pt_BR.UTF-8" becomes "pt" and "zh-TW" becomes "zh".
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[_.@-]")));
    if (cut >= 0)
        code.truncate(cut);
    code = code.toLower();
    if (code.isEmpty() || code == u"c" || code == u"posix")
        return QString();
    return code;
}

} // namespace

PathEnvironment PathEnvironment::FromProcess()
{
    PathEnvironment env;
    // HOME wins; Qt's home path is asked only when HOME is empty or unset.
    env.home = Env("HOME");
    if (env.home.isEmpty())
        env.home = QDir::homePath();
    env.configHome = Env("XDG_CONFIG_HOME");
    env.dataHome = Env("XDG_DATA_HOME");
    env.cacheHome = Env("XDG_CACHE_HOME");
    env.runtimeDir = Env("XDG_RUNTIME_DIR");
    return env;
}

ProgramPaths ProgramPaths::Portable(const QString& programFolder)
{
    ProgramPaths p;
    p.programFolder_ = programFolder;
    p.writeFolder_ = programFolder;
    p.readFolders_ = {programFolder};
    return p;
}

ProgramPaths ProgramPaths::Installed(const QString& programFolder, const QString& dataFolder,
                                     const PathEnvironment& env)
{
    ProgramPaths p;
    p.installed_ = true;
    p.programFolder_ = programFolder;
    // The user's data folder comes first in readFolders_, so a Skin.skf or language pack there is
    // found before the shipped copy in dataFolder.
    p.writeFolder_ = BaseFolder(env.configHome, env.home, QStringLiteral(".config")) + u'/' + kAppFolder;
    p.readFolders_ = {BaseFolder(env.dataHome, env.home, QStringLiteral(".local/share")) + u'/' + kAppFolder,
                      dataFolder};
    return p;
}

ProgramPaths ProgramPaths::Detect(const QString& programFolder, const PathEnvironment& env)
{
    // <prefix>/bin with <prefix>/share/framelift beside it is an installation,
    // whoever runs it (root can write to /usr/bin, and must not).
    const QFileInfo folder(programFolder);
    const QString shared = QDir::cleanPath(programFolder + QStringLiteral("/../share/") + kAppFolder);
    // Both a folder named bin and an existing ../share/framelift are needed; then the layout is
    // installed even when the folder is writable.
    if (folder.fileName() == u"bin" && QFileInfo(shared).isDir())
        return Installed(programFolder, shared, env);
    // Otherwise a folder the user cannot write also counts as installed. It reads shipped files
    // from ../share/framelift when present, else from the program folder itself.
    if (::access(QFile::encodeName(programFolder).constData(), W_OK) != 0)
        return Installed(programFolder, QFileInfo(shared).isDir() ? shared : programFolder, env);
    return Portable(programFolder);
}

bool ProgramPaths::EnsureWriteFolder(QString* reason) const
{
    // Portable writes go to the program folder, which already exists, so nothing is made.
    if (!installed_)
        return true;
    return MakeFolders(writeFolder_, reason);
}

QString ProgramPaths::ConfigFile() const { return Join(writeFolder_, QStringLiteral("Config.cfg")); }
QString ProgramPaths::ConfigBackupFile() const { return Join(writeFolder_, QStringLiteral("Config.cfg.bak")); }
QString ProgramPaths::PreferencesFile() const { return Join(writeFolder_, QStringLiteral("Preferences.ini")); }
QString ProgramPaths::ErrorLogFile() const { return Join(writeFolder_, QStringLiteral("errorlog.txt")); }
QString ProgramPaths::LayoutTraceFile() const { return Join(writeFolder_, QStringLiteral("logerror.txt")); }

QString ProgramPaths::SkinFile() const
{
    for (const QString& folder : readFolders_) {
        const QString skin = Join(folder, QStringLiteral("Skin.skf"));
        if (IsOwnRegularFile(skin))
            return skin;
    }
    return QString();
}

QStringList ProgramPaths::LanguageFolders() const
{
    QStringList folders;
    for (const QString& folder : readFolders_)
        folders << Join(folder, QStringLiteral("Lang"));
    return folders;
}

QString ProgramPaths::LanguagePack(const QString& languageFile) const
{
    // Names IsLanguageFileName rejects give an empty result before any path is built from them.
    if (!IsLanguageFileName(languageFile))
        return QString();
    for (const QString& folder : LanguageFolders()) {
        const QString pack = folder + u'/' + languageFile;
        if (IsOwnRegularFile(pack))
            return pack;
    }
    return QString();
}

QStringList ProgramPaths::LanguagePackNames() const
{
    QStringList names;
    for (const QString& folder : LanguageFolders()) {
        // Only names matching *.ini in exact case are listed. A name already found in an earlier
        // folder is skipped, the same precedence LanguagePack searches with.
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::CaseSensitive);
        for (const QString& f : files) {
            if (IsLanguageFileName(f) && !names.contains(f) && IsOwnRegularFile(folder + u'/' + f))
                names << f;
        }
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Case-insensitive order with a case-sensitive tie-break: "a.ini" and "A.ini" tie ignoring
        // case, then "A.ini" sorts first by code unit.
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QString ProgramPaths::HelpFile(const QString& languageFile) const
{
    if (!IsLanguageFileName(languageFile))
        return QString();
    // Drops the last four characters, so "de.ini" gives "de".
    const QString base = languageFile.left(languageFile.size() - 4);
    for (const QString& folder : readFolders_) {
        // Within a folder .chm is preferred over .html, and each folder is searched completely
        // before the next.
        for (const char* extension : {".chm", ".html"}) {
            const QString page = Join(folder, base + QLatin1String(extension));
            if (IsOwnRegularFile(page))
                return page;
        }
    }
    // When nothing is found, the first read folder's .chm path is returned though it does not
    // exist. With no read folders, value(0) is empty and the bare name results.
    return Join(readFolders_.value(0), base + QStringLiteral(".chm"));
}

QString ProgramPaths::PrivateFolder(const PathEnvironment& env, QString* failedFolder, QString* reason)
{
    // XDG_RUNTIME_DIR is used only when absolute and private by IsPrivateFolder; otherwise the
    // cache folder is tried.
    if (env.runtimeDir.startsWith(u'/') && IsPrivateFolder(env.runtimeDir, nullptr))
        return QDir::cleanPath(env.runtimeDir);
    // No private runtime folder: one of the user's own under the cache folder,
    // never a shared one such as /tmp where others could take the name.
    const QString folder = BaseFolder(env.cacheHome, env.home, QStringLiteral(".cache")) + u'/' + kAppFolder;
    QString why;
    // The folder is made first, then checked. A folder that already existed but belongs to another
    // user or is group-writable is refused, and its path and reason are reported.
    if (!MakeFolders(folder, &why) || !IsPrivateFolder(folder, &why)) {
        if (failedFolder)
            *failedFolder = folder;
        if (reason)
            *reason = why;
        return QString();
    }
    return folder;
}

QString ProgramPaths::InstanceName() const
{
    // Hashing the absolute program folder gives each copy of the program its own lock and socket
    // name. The 16 hex digits are the first 8 bytes of the SHA-1.
    const QByteArray folder = QFileInfo(programFolder_).absoluteFilePath().toUtf8();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
    // The effective user id is part of the name, so for user 1000 the name is "framelift-1000-"
    // followed by the 16 digits.
    return QStringLiteral("framelift-%1-%2").arg(::geteuid()).arg(hash);
}

QString ProgramPaths::LockFile(const QString& privateFolder) const
{
    return Join(privateFolder, InstanceName() + QStringLiteral(".lock"));
}

QString ProgramPaths::HandOverSocket(const QString& privateFolder) const
{
    return Join(privateFolder, InstanceName() + QStringLiteral(".sock"));
}

namespace {

// The pictures folder the user configured in user-dirs.dirs (what
// xdg-user-dir PICTURES answers), read here rather than by starting the tool:
// no process to wait for at start-up. The value is "$HOME/..." or an
// absolute path, in double quotes, a backslash quoting the next character.
QString ConfiguredPicturesFolder(const QString& home, const QString& configHome)
{
    // Unlike BaseFolder, a non-empty configHome is used as given, relative or not.
    const QString config = configHome.isEmpty() ? home + QStringLiteral("/.config") : configHome;
    // Only a regular file is read, and only its first 64 KiB; a missing or unreadable file means
    // no configured folder.
    const OwnFileRead read = ReadOwnFile(config + QStringLiteral("/user-dirs.dirs"), 64 * 1024);
    if (!read.ok())
        return {};
    QString found;
    for (const QByteArray& raw : read.bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        static const QByteArray key = "XDG_PICTURES_DIR=\"";
        if (!line.startsWith(key))
            continue;
        QByteArray value;
        bool closed = false;
        for (qsizetype i = key.size(); i < line.size(); ++i) {
            // A backslash takes the next character as it is, so \" puts a quote into the value
            // instead of ending it; a backslash at the line's end is kept.
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        // A line without a closing quote is skipped, leaving any earlier entry in force.
        if (!closed)
            continue;
        const QString text = QString::fromLocal8Bit(value);
        // "$HOME/Bilder" becomes home + "/Bilder", since mid(5) keeps the slash. A relative value,
        // or $HOME anywhere but the start, is ignored.
        if (text == QStringLiteral("$HOME"))
            found = home;
        else if (text.startsWith(QStringLiteral("$HOME/")))
            found = home + text.mid(5);
        else if (text.startsWith(u'/'))
            found = text;
        // the last entry counts, as when the file is read by the shell
    }
    return found;
}

} // namespace

QString ProgramPaths::DefaultSnapshotFolder(const PathEnvironment& env)
{
    const QString home = env.home.isEmpty() ? QDir::homePath() : env.home;
    const QString configured = ConfiguredPicturesFolder(home, env.configHome);
    // Without a Pictures entry the home folder itself is named.
    if (!configured.isEmpty() && QDir::cleanPath(configured) != QDir::cleanPath(home) && QFileInfo(configured).isDir())
        return QDir::cleanPath(configured);
    // ~/Pictures is taken only when it is a folder; otherwise the home folder is the last resort.
    const QString pictures = home + QStringLiteral("/Pictures");
    if (QFileInfo(pictures).isDir())
        return pictures;
    return home;
}

QStringList DesktopLanguages(const QString& language, const QString& lcAll, const QString& lcMessages,
                             const QString& lang, const QString& systemLocale)
{
    QStringList codes;
    // Adds each language code once, in first-seen order; C, POSIX and empty locales add nothing.
    auto add = [&codes](const QString& locale) {
        const QString code = LanguageCode(locale);
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    };
    // LANGUAGE counts only with a locale in force, as gettext has it.
    const QString inForce = !lcAll.isEmpty() ? lcAll : !lcMessages.isEmpty() ? lcMessages : lang;
    // With LANGUAGE="fr:de", LANG="de_DE.UTF-8" and system locale "en_US", the result is fr, de,
    // en. With LC_ALL="C", LANGUAGE is ignored and only the system's code remains.
    if (!LanguageCode(inForce).isEmpty()) {
        for (const QString& l : language.split(u':', Qt::SkipEmptyParts))
            add(l);
    }
    add(inForce);
    add(systemLocale);
    return codes;
}

QStringList DesktopLanguages()
{
    return DesktopLanguages(Env("LANGUAGE"), Env("LC_ALL"), Env("LC_MESSAGES"), Env("LANG"),
                            QLocale::system().name());
}

} // namespace framelift
