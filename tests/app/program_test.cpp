// The built program as a process: first start in an empty program folder and
// the single-instance refusal of a second copy. The copy installed here is
// the program with its message boxes written to a log file, so nothing waits
// for a person.
#include "installation.h"
#include "ownfiletypes.h"
#include "tempfolder.h"

#include "app/singleinstance.h"
#include "system/programpaths.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace framelift::test;

TEST(Program, FirstStartThenASecondCopyIsRefused)
{
    Installation install;
    QProcess first;
    install.start(first);
    // The first start finds no Config.cfg: the recovery writes it and says so.
    ASSERT_TRUE(install.waitForMessages(1)) << install.messages().toStdString();
    EXPECT_EQ(install.messages(), "Error|Error in the configuration file.\rA new one was created with the defaults.|1\n");
    const QByteArray cfg = install.folder.read("Config.cfg");
    EXPECT_TRUE(cfg.startsWith("0\r\n")) << cfg.toStdString();
    EXPECT_TRUE(cfg.endsWith("\r\nIMG_\r\n0\r\n5000\r\nEnglish.ini\r\n")) << cfg.toStdString();

    QProcess second;
    install.start(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QList<QByteArray> lines = install.messages().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1], "Warning|The application is already running.|2");

    // The first copy keeps running, untouched by the second.
    QThread::msleep(300);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));

    // Once it is gone, a new copy starts normally and reads the saved settings.
    QProcess third;
    install.start(third);
    QThread::msleep(1500);
    EXPECT_EQ(third.state(), QProcess::Running);
    EXPECT_EQ(install.messages().count('\n'), 2) << "no further message: the settings were read";
    third.terminate();
    third.waitForFinished(10000);
}

TEST(Program, AnotherProgramFolderIsAnotherInstallation)
{
    Installation a;
    Installation b;
    QProcess pa, pb;
    a.start(pa);
    ASSERT_TRUE(a.waitForMessages(1));
    b.start(pb);
    ASSERT_TRUE(b.waitForMessages(1));
    QThread::msleep(500);
    EXPECT_EQ(pa.state(), QProcess::Running);
    EXPECT_EQ(pb.state(), QProcess::Running);
    EXPECT_FALSE(b.messages().contains("already running"));
    pa.terminate();
    pb.terminate();
    pa.waitForFinished(10000);
    pb.waitForFinished(10000);
}

namespace {

// A private runtime folder for the lock, as a desktop session has one.
struct RuntimeFolder {
    TempFolder dir;
    RuntimeFolder() { QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
};

QString LockFileOf(const Installation& install, const QString& runtime)
{
    return framelift::ProgramPaths::Portable(install.folder.path()).LockFile(runtime);
}

// Every file below folder, relative, sorted.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

TEST(Program, VersionHelpAndBadCommandLinesNeedNoWindow)
{
    Installation install;
    const struct {
        QStringList args;
        int status;
        const char* out;  // in stdout
        const char* err;  // in stderr
    } cases[] = {
        {{"--version"}, 0, "Framelift 1.1\n", ""},
        {{"--help"}, 0, "Usage: framelift [PATH]", ""},
        {{"--bogus"}, 2, "", "framelift: unknown option '--bogus'"},
        {{"no-such-disc.iso"}, 2, "", "'no-such-disc.iso' does not exist"},
        {{"--save-range", "x.iso"}, 2, "", "--save-range needs --title"},
    };
    for (const auto& c : cases) {
        QProcess p;
        install.env.insert("QT_QPA_PLATFORM", "none-such"); // a window would fail to start
        install.start(p, c.args, QProcess::SeparateChannels);
        ASSERT_TRUE(p.waitForFinished(10000)) << c.args.join(' ').toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.status) << c.args.join(' ').toStdString();
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
        if (c.status == 2) {
            EXPECT_TRUE(err.contains("Usage:")) << "the usage follows the error";
        }
    }
    EXPECT_FALSE(install.folder.exists("Config.cfg")) << "nothing started";
    EXPECT_EQ(install.messages(), "");
}

TEST(Program, OnlyALiveCopyMeansAlreadyRunning)
{
    // A folder in the lock's place, and a lock file of another user: each is
    // said as it is, with the path, and the program does not start.
    for (int kind = 0; kind < 2; ++kind) {
        Installation install;
        RuntimeFolder runtime;
        install.env.insert("XDG_RUNTIME_DIR", runtime.dir.path());
        const QString lock = LockFileOf(install, runtime.dir.path());
        if (kind == 0) {
            ASSERT_TRUE(QDir().mkdir(lock));
        } else {
            install.folder.write("unused", "");
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0), 0);
        }
        QProcess p;
        install.start(p);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 1);
        const QByteArray messages = install.messages();
        EXPECT_TRUE(messages.startsWith("Error|Framelift cannot start: the lock file " + QFile::encodeName(lock)))
            << messages.toStdString();
        EXPECT_TRUE(messages.contains(kind == 0 ? "Is a directory" : "belongs to another user")) << messages.toStdString();
        EXPECT_FALSE(messages.contains("already running"));
        EXPECT_FALSE(install.folder.exists("Config.cfg"));
    }
}

TEST(Program, WithoutARuntimeFolderTheLockStaysInTheUsersOwnFolder)
{
    Installation install;
    TempFolder home;
    install.env.insert("XDG_RUNTIME_DIR", QString()); // unset
    install.env.insert("XDG_CACHE_HOME", home.file("cache"));
    QProcess first, second;
    install.start(first);
    ASSERT_TRUE(install.waitForMessages(1));
    const QString lock = LockFileOf(install, home.file("cache/framelift"));
    EXPECT_TRUE(QFileInfo(lock).isFile()) << lock.toStdString();
    EXPECT_EQ(QFile::permissions(home.file("cache/framelift")) & (QFile::WriteGroup | QFile::WriteOther), 0);
    EXPECT_FALSE(QFileInfo::exists(LockFileOf(install, QDir::tempPath())));
    install.start(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_TRUE(install.messages().contains("Warning|The application is already running.|2"));
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(Program, FifosInPlaceOfItsFilesCannotHangTheStart)
{
    Installation install;
    RuntimeFolder runtime;
    install.env.insert("XDG_RUNTIME_DIR", runtime.dir.path());
    QFile::remove(install.folder.file("Lang/English.ini"));
    const QStringList names = {"Config.cfg", "Skin.skf", "logerror.txt", "errorlog.txt", "Lang/English.ini",
                               "Config.cfg.bak"};
    for (const QString& name : names)
        ASSERT_TRUE(framelift::test::MakeSpecial(install.folder.file(name), framelift::test::SpecialKind::Fifo));
    QProcess p;
    install.start(p);
    // The start goes on and says the settings could not be created.
    ASSERT_TRUE(install.waitForMessages(1, 20000)) << "the start hung";
    EXPECT_TRUE(install.messages().startsWith("Error|The settings file could not be created.")) << install.messages().toStdString();
    QThread::msleep(300);
    EXPECT_EQ(p.state(), QProcess::Running);
    for (const QString& name : names)
        EXPECT_EQ(framelift::test::TypeOf(install.folder.file(name)), S_IFIFO) << name.toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
}

namespace {

// Config.cfg saving into shots/ under the installation, in PNG.
void WriteSettings(const Installation& install)
{
    install.folder.write("Config.cfg", " 0 \r\n" + QFile::encodeName(install.folder.file("shots"))
                                           + "\r\nIMG_\r\n 0 \r\n 5000 \r\nEnglish.ini\r\n");
    QDir().mkpath(install.folder.file("shots"));
}

QStringList ImagesIn(const Installation& install)
{
    QStringList images = FilesBelow(install.folder.file("shots"));
    images.removeIf([](const QString& f) { return !f.endsWith(".png"); });
    return images;
}

} // namespace

TEST(Program, SigtermEndsLikeAWindowCloseWhileImagesAreSaved)
{
    Installation install;
    RuntimeFolder runtime;
    install.env.insert("XDG_RUNTIME_DIR", runtime.dir.path());
    install.env.insert("FRAMELIFT_TEST_CONTINUOUS", "1");
    install.env.insert("PULSE_SERVER", "none");
    WriteSettings(install);
    QProcess p;
    // A disc on the command line opens and plays; the test program then captures on every tick.
    install.start(p, {QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso")});
    QElapsedTimer clock;
    clock.start();
    while (ImagesIn(install).size() < 20 && clock.elapsed() < 30000)
        QThread::msleep(20);
    ASSERT_GE(ImagesIn(install).size(), 20) << "the disc played and was captured";
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGTERM), 0);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);

    // Every image queued was finished, whole, and no temporary file is left.
    const QStringList files = FilesBelow(install.folder.file("shots"));
    const QStringList images = ImagesIn(install);
    EXPECT_EQ(files, images) << files.join(' ').toStdString();
    for (const QString& image : images)
        EXPECT_FALSE(QImage(install.folder.file("shots/" + image)).isNull()) << image.toStdString();

    // The lock is free again.
    framelift::SingleInstance again;
    EXPECT_EQ(again.TryAcquire(LockFileOf(install, runtime.dir.path())), framelift::SingleInstance::Result::Acquired);
}

TEST(Program, InterruptAndHangupEndItTooWithStatusZero)
{
    for (int signal : {SIGINT, SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        Installation install;
        RuntimeFolder runtime;
        install.env.insert("XDG_RUNTIME_DIR", runtime.dir.path());
        WriteSettings(install);
        QProcess p;
        install.start(p);
        // Up and listening once its hand-over socket is there.
        const QString socket = framelift::ProgramPaths::Portable(install.folder.path()).HandOverSocket(runtime.dir.path());
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(socket) && clock.elapsed() < 20000)
            QThread::msleep(20);
        QThread::msleep(200);
        ASSERT_EQ(::kill(pid_t(p.processId()), signal), 0);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        framelift::SingleInstance again;
        EXPECT_EQ(again.TryAcquire(LockFileOf(install, runtime.dir.path())), framelift::SingleInstance::Result::Acquired);
    }
}

TEST(Program, ASecondCopyHandsItsPathToTheRunningWindow)
{
    Installation install;
    RuntimeFolder runtime;
    install.env.insert("XDG_RUNTIME_DIR", runtime.dir.path());
    install.env.insert("FRAMELIFT_TEST_CONTINUOUS", "1");
    install.env.insert("PULSE_SERVER", "none");
    WriteSettings(install);
    QProcess first;
    install.start(first);
    // Started, settings read: no message, and the hand-over socket is there.
    const QString socket = framelift::ProgramPaths::Portable(install.folder.path()).HandOverSocket(runtime.dir.path());
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(socket) && clock.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(socket));

    QProcess second;
    install.start(second, {QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso")});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(install.messages(), "") << "no refusal: the path was handed over";

    // The running window opened the disc and plays it.
    clock.restart();
    while (ImagesIn(install).size() < 5 && clock.elapsed() < 30000)
        QThread::msleep(20);
    EXPECT_GE(ImagesIn(install).size(), 5);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(Program, InstalledItWritesOnlyToTheUsersConfigFolder)
{
    // The layout of the package: the program in usr/bin, its data in usr/share/framelift.
    TempFolder root;
    const QString bin = root.file("usr/bin");
    QDir().mkpath(bin);
    const QString logged = QStringLiteral(FRAMELIFT_MESSAGELOG_PROGRAM);
    ASSERT_TRUE(QFile::copy(logged, bin + "/framelift"));
    QFile::setPermissions(bin + "/framelift", QFile::permissions(logged));
    QFile english(QStringLiteral(FRAMELIFT_PROGRAM_DIR "/Lang/English.ini"));
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    root.write("usr/share/framelift/Lang/English.ini", english.readAll());
    // A pack the desktop's language picks on the first start.
    root.write("usr/share/framelift/Lang/Deutsch.ini",
               "[Framelift Language Pack]\r\n130=de\r\n08=Fehler in der Konfigurationsdatei.\r\n"
               "09=Eine neue mit den Vorgaben wurde angelegt.\r\n010=Fehler\r\n");
    const QStringList shipped = FilesBelow(root.file("usr"));
    TempFolder home;
    RuntimeFolder runtime;

    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("HOME", home.path());
    e.insert("XDG_CONFIG_HOME", home.file("config"));
    e.insert("XDG_DATA_HOME", home.file("data"));
    e.insert("XDG_RUNTIME_DIR", runtime.dir.path());
    e.insert("LANG", "de_DE.UTF-8");
    e.remove("LANGUAGE");
    e.remove("LC_ALL");
    e.remove("LC_MESSAGES");
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(bin + "/framelift", {home.file("messages.txt")});
    ASSERT_TRUE(p.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    while (!home.read("messages.txt").contains('\n') && clock.elapsed() < 20000)
        QThread::msleep(50);
    // The first start speaks the desktop's language, from the installed pack.
    EXPECT_EQ(home.read("messages.txt"),
              "Fehler|Fehler in der Konfigurationsdatei.\rEine neue mit den Vorgaben wurde angelegt.|1\n");
    const QByteArray cfg = home.read("config/framelift/Config.cfg");
    EXPECT_TRUE(cfg.endsWith("\r\nIMG_\r\n0\r\n5000\r\nDeutsch.ini\r\n")) << cfg.toStdString();
    QThread::msleep(500); // a layout pass or two
    EXPECT_TRUE(QFileInfo(home.file("config/framelift/logerror.txt")).size() > 0);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(FilesBelow(root.file("usr")), shipped) << "nothing is written beside the program";
}

TEST(Program, ARunByAUserWhoCannotWriteItsFolderIsAnInstalledRun)
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "running as another user needs root and setpriv";
    // A program folder only root can write, run by the user "nobody".
    TempFolder root;
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString program = root.file("opt/framelift");
    QDir().mkpath(program);
    const QString logged = QStringLiteral(FRAMELIFT_MESSAGELOG_PROGRAM);
    ASSERT_TRUE(QFile::copy(logged, program + "/framelift"));
    ASSERT_EQ(::chmod(QFile::encodeName(program + "/framelift").constData(), 0755), 0);
    QFile english(QStringLiteral(FRAMELIFT_PROGRAM_DIR "/Lang/English.ini"));
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    root.write("opt/framelift/Lang/English.ini", english.readAll());
    for (const char* folder : {"opt", "opt/framelift", "opt/framelift/Lang"})
        ::chmod(QFile::encodeName(root.file(folder)).constData(), 0755);
    ::chmod(QFile::encodeName(root.file("opt/framelift/Lang/English.ini")).constData(), 0644);
    const QStringList shipped = FilesBelow(program);
    for (const char* folder : {"home", "run"}) {
        QDir().mkpath(root.file(folder));
        ASSERT_EQ(::chown(QFile::encodeName(root.file(folder)).constData(), 65534, 65534), 0);
        ::chmod(QFile::encodeName(root.file(folder)).constData(), 0700);
    }

    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("HOME", root.file("home"));
    e.insert("XDG_RUNTIME_DIR", root.file("run"));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        e.remove(name);
    e.insert("LANG", "C.UTF-8");
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program + "/framelift",
                        root.file("home/messages.txt")});
    ASSERT_TRUE(p.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    while (!root.read("home/messages.txt").contains('\n') && clock.elapsed() < 20000)
        QThread::msleep(50);
    EXPECT_EQ(root.read("home/messages.txt"),
              "Error|Error in the configuration file.\rA new one was created with the defaults.|1\n");
    const QByteArray cfg = root.read("home/.config/framelift/Config.cfg");
    EXPECT_TRUE(cfg.endsWith("\r\nIMG_\r\n0\r\n5000\r\nEnglish.ini\r\n")) << cfg.toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(FilesBelow(program), shipped) << "nothing is written beside the program";
}
