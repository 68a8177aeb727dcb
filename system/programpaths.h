#pragma once
// Where the program reads and writes its files. This class is the only place
// that builds those paths.
//
// Portable (the program folder is writable): the program folder is a
// complete installation. Config.cfg, Preferences.ini, the logs, Skin.skf,
// Lang/ and the help pages all live in it.
//
// Installed (the program folder is not writable, or it is <prefix>/bin with
// the data in <prefix>/share/framelift): what the program writes goes to
// $XDG_CONFIG_HOME/framelift (~/.config/framelift); what it reads comes from
// the user's $XDG_DATA_HOME/framelift (~/.local/share/framelift) first, then
// the installed data folder.
//
// The single-instance lock and the hand-over socket live in a folder only the
// user can write, in either case.
#include <QString>
#include <QStringList>

namespace framelift {

// The parts of the environment the paths depend on.
struct PathEnvironment {
    QString home;          // $HOME
    QString configHome;    // $XDG_CONFIG_HOME
    QString dataHome;      // $XDG_DATA_HOME
    QString cacheHome;     // $XDG_CACHE_HOME
    QString runtimeDir;    // $XDG_RUNTIME_DIR

    static PathEnvironment FromProcess();
};

class ProgramPaths {
public:
    // Portable, in no folder: every path is relative to "" and nothing is found.
    ProgramPaths() = default;

    // The program folder is a complete installation.
    static ProgramPaths Portable(const QString& programFolder);
    // Installed: data read from dataFolder (after the user's), written to the user's config folder.
    static ProgramPaths Installed(const QString& programFolder, const QString& dataFolder,
                                  const PathEnvironment& env);
    // Decides for the executable's folder.
    static ProgramPaths Detect(const QString& programFolder, const PathEnvironment& env = PathEnvironment::FromProcess());

    bool IsInstalled() const { return installed_; }
    QString ProgramFolder() const { return programFolder_; }

    // The folder the program writes its own files into (the program folder
    // when portable). Installed, it may not exist yet: EnsureWriteFolder makes it.
    QString WriteFolder() const { return writeFolder_; }
    bool EnsureWriteFolder(QString* reason = nullptr) const;

    QString ConfigFile() const;        // Config.cfg
    QString ConfigBackupFile() const;  // Config.cfg.bak, kept by the recovery
    QString PreferencesFile() const;   // Preferences.ini
    QString ErrorLogFile() const;      // errorlog.txt
    QString LayoutTraceFile() const;   // logerror.txt

    // The folders read from, first first.
    QStringList ReadFolders() const { return readFolders_; }
    // The skin: the first Skin.skf of the read folders ("" when none is a regular file).
    QString SkinFile() const;
    // The Lang folders, first first.
    QStringList LanguageFolders() const;
    // The pack of that file name: the first regular file of that name in
    // the Lang folders; "" when the name is not a language file name or no
    // folder holds it.
    QString LanguagePack(const QString& languageFile) const;
    // The file names of every pack (IsLanguageFileName, regular files), each
    // once, sorted by name without regard to case.
    QStringList LanguagePackNames() const;
    // The help page of a pack: <name without .ini>.chm, else .html, from the
    // first read folder holding one. "" when the name is not a language file
    // name; the .chm path of the first read folder when no page exists.
    QString HelpFile(const QString& languageFile) const;

    // The folder for the lock and the hand-over socket: $XDG_RUNTIME_DIR when
    // it is the user's own private folder, else <cache>/framelift made
    // private. "" when no such folder can be had, with the folder tried and
    // the reason.
    static QString PrivateFolder(const PathEnvironment& env, QString* failedFolder = nullptr,
                                 QString* reason = nullptr);
    // The lock and socket names for this program folder (per user and folder).
    QString LockFile(const QString& privateFolder) const;
    QString HandOverSocket(const QString& privateFolder) const;

    // The default snapshot folder: the pictures folder of the user's
    // user-dirs.dirs (as `xdg-user-dir PICTURES` answers), else ~/Pictures,
    // else the home folder.
    static QString DefaultSnapshotFolder(const PathEnvironment& env = PathEnvironment::FromProcess());

private:
    QString InstanceName() const;

    bool installed_ = false;
    QString programFolder_;
    QString writeFolder_;
    QStringList readFolders_;
};

// The languages the desktop asks for, first first, as lower-case ISO 639
// codes ("de", "fr"): $LANGUAGE's list, then $LC_ALL, $LC_MESSAGES, $LANG,
// then the system locale. "C" and "POSIX" name none.
QStringList DesktopLanguages();
QStringList DesktopLanguages(const QString& language, const QString& lcAll, const QString& lcMessages,
                             const QString& lang, const QString& systemLocale);

} // namespace framelift
