// Where the program reads and writes: portable or installed, the XDG folders,
// the Lang search order, the private folder for the lock, the desktop's
// language and the default snapshot folder.
#include "system/programpaths.h"

#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "envvar.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace framelift;
using framelift::test::TempFolder;
using framelift::test::EnvVar;

namespace {

// Only home is set, under the temp folder; the XDG and runtime fields keep their defaults, so
// tests that need them set them on a copy.
PathEnvironment EnvIn(const TempFolder& home)
{
    PathEnvironment env;
    env.home = home.file("home");
    return env;
}

} // namespace

// The temp folder has no <prefix>/share/framelift layout beside a bin folder, so Detect treats it
// as portable and every file sits directly in it.
TEST(ProgramPaths, PortableKeepsEverythingInTheProgramFolder)
{
    TempFolder t;
    t.write("Lang/English.ini", "[Framelift Language Pack]\n");
    t.write("English.html", "<p>help</p>");
    t.write("Skin.skf", "QWidget {}");
    const ProgramPaths p = ProgramPaths::Detect(t.path(), EnvIn(t));
    EXPECT_FALSE(p.IsInstalled());
    EXPECT_EQ(p.ProgramFolder(), t.path());
    EXPECT_EQ(p.WriteFolder(), t.path());
    EXPECT_EQ(p.ConfigFile(), t.file("Config.cfg"));
    EXPECT_EQ(p.ConfigBackupFile(), t.file("Config.cfg.bak"));
    EXPECT_EQ(p.PreferencesFile(), t.file("Preferences.ini"));
    EXPECT_EQ(p.ErrorLogFile(), t.file("errorlog.txt"));
    EXPECT_EQ(p.LayoutTraceFile(), t.file("logerror.txt"));
    EXPECT_EQ(p.SkinFile(), t.file("Skin.skf"));
    EXPECT_EQ(p.LanguageFolders(), QStringList{t.file("Lang")});
    EXPECT_EQ(p.LanguagePack("English.ini"), t.file("Lang/English.ini"));
    // The help page takes the pack's base name with .html, so English.ini leads to English.html.
    EXPECT_EQ(p.HelpFile("English.ini"), t.file("English.html"));
    EXPECT_EQ(p.HelpFile("Deutsch.ini"), t.file("Deutsch.chm")) << "the expected name when no page exists";
    EXPECT_TRUE(p.EnsureWriteFolder());
}

// Language packs are searched in two folders, the user's data folder first, so a pack found in
// both is taken from the user's copy.
TEST(ProgramPaths, InstalledWritesToTheConfigFolderAndReadsTheUsersDataFirst)
{
    TempFolder t;
    t.write("usr/bin/framelift", "");
    t.write("usr/share/framelift/Lang/English.ini", "[Framelift Language Pack]\n01=installed\n");
    t.write("usr/share/framelift/Lang/Deutsch.ini", "[Framelift Language Pack]\n");
    t.write("usr/share/framelift/English.html", "installed help");
    t.write("usr/share/framelift/Skin.skf", "QWidget {}");
    t.write("home/.local/share/framelift/Lang/English.ini", "[Framelift Language Pack]\n01=mine\n");
    t.write("home/.local/share/framelift/Lang/Zulu.ini", "[Framelift Language Pack]\n");
    const PathEnvironment env = EnvIn(t);
    const ProgramPaths p = ProgramPaths::Detect(t.file("usr/bin"), env);
    ASSERT_TRUE(p.IsInstalled()) << "<prefix>/bin beside <prefix>/share/framelift is an installation";
    EXPECT_EQ(p.WriteFolder(), t.file("home/.config/framelift"));
    EXPECT_EQ(p.ConfigFile(), t.file("home/.config/framelift/Config.cfg"));
    EXPECT_EQ(p.ErrorLogFile(), t.file("home/.config/framelift/errorlog.txt"));
    EXPECT_EQ(p.LayoutTraceFile(), t.file("home/.config/framelift/logerror.txt"));
    EXPECT_EQ(p.PreferencesFile(), t.file("home/.config/framelift/Preferences.ini"));
    EXPECT_EQ(p.LanguageFolders(), QStringList({t.file("home/.local/share/framelift/Lang"),
                                                t.file("usr/share/framelift/Lang")}));
    // English.ini exists in both folders; the user's copy (01=mine) wins over the installed one
    // (01=installed).
    EXPECT_EQ(p.LanguagePack("English.ini"), t.file("home/.local/share/framelift/Lang/English.ini"));
    EXPECT_EQ(p.LanguagePack("Deutsch.ini"), t.file("usr/share/framelift/Lang/Deutsch.ini"));
    EXPECT_EQ(p.LanguagePack("Klingon.ini"), "");
    // The names from both folders are merged and listed once each: English.ini is in both but
    // appears once, and Zulu.ini comes only from the user's folder.
    EXPECT_EQ(p.LanguagePackNames(), QStringList({"Deutsch.ini", "English.ini", "Zulu.ini"}));
    EXPECT_EQ(p.HelpFile("English.ini"), t.file("usr/share/framelift/English.html"));
    EXPECT_EQ(p.SkinFile(), t.file("usr/share/framelift/Skin.skf"));

    // The write folder is made on demand, for this user only.
    ASSERT_FALSE(QFileInfo::exists(p.WriteFolder()));
    ASSERT_TRUE(p.EnsureWriteFolder());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(p.WriteFolder()).constData(), &st), 0);
    // Masking with 0777 drops the file-type bits, so only the permission bits are compared with
    // 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // XDG variables that hold absolute paths take the defaults' place.
    PathEnvironment xdg = env;
    // Absolute XDG values replace home/.config and home/.local/share outright, with framelift
    // appended.
    xdg.configHome = t.file("cfg");
    xdg.dataHome = t.file("data");
    const ProgramPaths q = ProgramPaths::Detect(t.file("usr/bin"), xdg);
    EXPECT_EQ(q.ConfigFile(), t.file("cfg/framelift/Config.cfg"));
    EXPECT_EQ(q.LanguageFolders().first(), t.file("data/framelift/Lang"));
    xdg.configHome = "relative/cfg"; // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(ProgramPaths::Detect(t.file("usr/bin"), xdg).ConfigFile(), t.file("home/.config/framelift/Config.cfg"));
}

// The file list, the lookup by name and the help lookup must accept and reject the same names.
TEST(ProgramPaths, PackAndHelpNamesFollowTheOneLanguageFileRule)
{
    TempFolder t;
    t.write("Lang/English.ini", "x");
    t.write("Lang/a..b.ini", "x");
    t.write("Lang/..ini", "x");
    t.write("Lang/Shout.INI", "x");
    t.write("a..b.html", "help");
    QDir(t.path()).mkpath("Lang/Folder.ini");
    // A named pipe ends in .ini but is not a regular file; the assert stops the test if the
    // platform cannot make one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(t.file("Lang/Fifo.ini")).constData(), 0644), 0);
    const ProgramPaths p = ProgramPaths::Portable(t.path());
    // The order does not follow raw character codes: "a..b.ini" comes before "English.ini" even
    // though 'a' sorts after 'E' by code.
    EXPECT_EQ(p.LanguagePackNames(), QStringList({"a..b.ini", "English.ini"}));
    for (const char* name : {"a..b.ini", "English.ini"})
        EXPECT_FALSE(p.LanguagePack(name).isEmpty()) << name;
    // A bare "..ini", a pipe, a folder, a name that climbs out of Lang and an upper-case extension
    // are all rejected.
    for (const char* name : {"..ini", "Fifo.ini", "Folder.ini", "../Lang/English.ini", "Shout.INI"})
        EXPECT_TRUE(p.LanguagePack(name).isEmpty()) << name;
    EXPECT_EQ(p.HelpFile("a..b.ini"), t.file("a..b.html")) << "one rule: the lookup, the list and the help agree";
    EXPECT_TRUE(p.HelpFile("..ini").isEmpty());
    EXPECT_TRUE(p.HelpFile("../English.ini").isEmpty());
}

TEST(ProgramPaths, ThePrivateFolderIsNeverAShared)
{
    TempFolder t;
    PathEnvironment env = EnvIn(t);
    // A private runtime folder is used as it is.
    QDir().mkpath(t.file("run"));
    // Read, write and execute for the owner only, which is mode 0700.
    ASSERT_TRUE(QFile::setPermissions(t.file("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    env.runtimeDir = t.file("run");
    EXPECT_EQ(ProgramPaths::PrivateFolder(env), t.file("run"));

    // Unset, or one others can write (such as /tmp): the user's own cache folder, made private.
    for (const QString& runtime : {QString(), QStringLiteral("/tmp"), t.file("missing")}) {
        env.runtimeDir = runtime;
        const QString folder = ProgramPaths::PrivateFolder(env);
        EXPECT_EQ(folder, t.file("home/.cache/framelift")) << runtime.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        // No group or other bits may remain, and the folder must belong to the effective user.
        EXPECT_EQ(st.st_mode & 0077, 0u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }

    // A cache folder others can write is refused, with the reason.
    ASSERT_TRUE(QFile::setPermissions(t.file("home/.cache/framelift"), QFileDevice::Permissions(0x7777)));
    QString failed, reason;
    // On refusal the result is empty, and the two out-parameters report which folder failed and
    // why.
    EXPECT_EQ(ProgramPaths::PrivateFolder(env, &failed, &reason), "");
    EXPECT_EQ(failed, t.file("home/.cache/framelift"));
    EXPECT_FALSE(reason.isEmpty());

    // The lock and the socket are named after the user and the program folder.
    const ProgramPaths a = ProgramPaths::Portable(t.file("a"));
    const ProgramPaths b = ProgramPaths::Portable(t.file("b"));
    // The program folder is part of the name, so two copies of the program never share a lock.
    EXPECT_NE(a.LockFile("/x"), b.LockFile("/x"));
    EXPECT_TRUE(a.LockFile("/x").startsWith(QStringLiteral("/x/framelift-%1-").arg(::geteuid())));
    EXPECT_TRUE(a.LockFile("/x").endsWith(".lock"));
    EXPECT_TRUE(a.HandOverSocket("/x").endsWith(".sock"));
    // ".lock" and ".sock" are both five characters long, so chopping five leaves the common stem,
    // and the socket is named like the lock.
    EXPECT_EQ(a.HandOverSocket("/x").chopped(5), a.LockFile("/x").chopped(5));
}

TEST(ProgramPaths, DesktopLanguagesTable)
{
    const struct {
        // The columns are LANGUAGE, LC_ALL, LC_MESSAGES, LANG and the system locale, followed by
        // the expected two-letter codes in order.
        const char *language, *lcAll, *lcMessages, *lang, *system;
        QStringList codes;
    } cases[] = {
        {"", "", "", "de_DE.UTF-8", "de_DE", {"de"}},
        {"fr:de", "", "", "de_DE.UTF-8", "de_DE", {"fr", "de"}},
        {"fr:de", "", "", "C", "C", {}},                 // LANGUAGE counts only with a locale in force
        {"", "es_ES.UTF-8", "de_DE.UTF-8", "fr_FR", "en_US", {"es", "en"}},
        {"", "", "pt_BR.UTF-8@x", "fr_FR", "fr_FR", {"pt", "fr"}},
        {"", "", "", "", "C", {}},
        {"", "", "", "POSIX", "en_US", {"en"}},
        {"sv_SE:nb", "", "", "en_GB.UTF-8", "en_GB", {"sv", "nb", "en"}},
    };
    // Row four shows the precedence: LC_ALL es_ES overrides LC_MESSAGES de_DE and LANG fr_FR, so
    // es comes first and en follows from the system; a code already listed, as in the first and
    // last rows, is not repeated, and C or POSIX give no code.
    for (const auto& c : cases)
        EXPECT_EQ(DesktopLanguages(c.language, c.lcAll, c.lcMessages, c.lang, c.system), c.codes)
            << c.language << "|" << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
}

TEST(ProgramPaths, DefaultSnapshotFolderAsksXdgUserDirThenPictures)
{
    TempFolder t;
    QDir().mkpath(t.file("home"));
    const PathEnvironment env = EnvIn(t);
    // The guards point HOME and XDG_CONFIG_HOME into the temp folder, so user-dirs.dirs is read
    // from there and $HOME expands there.
    EnvVar home("HOME", env.home);
    EnvVar config("XDG_CONFIG_HOME", t.file("home/.config"));
    // Nothing configured, no Pictures: home.
    EXPECT_EQ(ProgramPaths::DefaultSnapshotFolder(env), env.home);
    // ~/Pictures when it exists.
    QDir().mkpath(t.file("home/Pictures"));
    EXPECT_EQ(ProgramPaths::DefaultSnapshotFolder(env), t.file("home/Pictures"));
    // The user's configured pictures folder first.
    QDir().mkpath(t.file("home/Bilder"));
    // $HOME in the entry expands to env.home, giving home/Bilder, which exists and is taken ahead
    // of Pictures.
    t.write("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(ProgramPaths::DefaultSnapshotFolder(env), t.file("home/Bilder"));
    // What the file may hold: comments, an absolute path, a quoted quote; an
    // entry naming home, a missing folder or an unclosed value is not taken.
    QDir().mkpath(t.file("abs/Fo\"to"));
    const struct {
        QByteArray file;
        QString expected;
    } cases[] = {
        {"# XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", t.file("home/Pictures")},
        {"XDG_PICTURES_DIR=\"" + QFile::encodeName(t.file("abs/Fo\\\"to")) + "\"\n", t.file("abs/Fo\"to")},
        {"XDG_DESKTOP_DIR=\"$HOME/Bilder\"\nXDG_PICTURES_DIR=\"$HOME\"\n", t.file("home/Pictures")},
        {"XDG_PICTURES_DIR=\"$HOME/Missing\"\n", t.file("home/Pictures")},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\n", t.file("home/Pictures")},
        {"XDG_PICTURES_DIR=\"relative/Bilder\"\n", t.file("home/Pictures")},
    };
    // The file is rewritten on each pass, so every case is judged alone; only the absolute path
    // displaces Pictures.
    for (const auto& c : cases) {
        t.write("home/.config/user-dirs.dirs", c.file);
        EXPECT_EQ(ProgramPaths::DefaultSnapshotFolder(env), c.expected) << c.file.constData();
    }
}
