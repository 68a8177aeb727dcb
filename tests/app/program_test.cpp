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

// Waits until a window listens for paths handed over: a socket in the
// user's private folder. It listens once the start-up and its messages are over.
bool WaitForListening(const QString& privateFolder, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        for (const QFileInfo& entry : QDir(privateFolder).entryInfoList(QDir::System | QDir::Files | QDir::Hidden)) {
            struct stat st {};
            if (::lstat(QFile::encodeName(entry.filePath()).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                return true;
        }
        QThread::msleep(20);
    }
    return false;
}

// logerror.txt once the window shows: the start-up's pass and the pass of
// the first resize are there (the second comes after the start-up's messages).
QByteArray WaitForShownTrace(const QString& traceFile, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    auto lines = [&] {
        QFile f(traceFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("\r\n") : 0;
    };
    while (lines() < 8 && clock.elapsed() < ms)
        QThread::msleep(20);
    QThread::msleep(300); // nothing more follows
    QFile f(traceFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two passes at start-up: the direct one lays out the design size (stage
// 428 x 321 at 9.5, 8), then showing the window raises the second. The
// numbers are in the system's format: decimalPoint is the locale's.
void ExpectTheStartUpsTwoPasses(const QByteArray& trace, const QByteArray& decimalPoint = ".")
{
    EXPECT_TRUE(trace.startsWith(" 9" + decimalPoint + "5 \r\n 8 \r\n 428 \r\n 321 \r\n")) << trace.toStdString();
    EXPECT_EQ(trace.count("\r\n"), 8) << trace.toStdString();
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
    ExpectTheStartUpsTwoPasses(WaitForShownTrace(install.folder.file("logerror.txt")));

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
    ExpectTheStartUpsTwoPasses(WaitForShownTrace(home.file("config/framelift/logerror.txt")), ",");
    // A new user is greeted by no error: the defaults are written quietly,
    // in the desktop's language, from the installed pack.
    EXPECT_EQ(home.read("messages.txt"), "");
    const QByteArray cfg = home.read("config/framelift/Config.cfg");
    EXPECT_TRUE(cfg.endsWith("\r\nIMG_\r\n0\r\n5000\r\nDeutsch.ini\r\n")) << cfg.toStdString();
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
    ExpectTheStartUpsTwoPasses(WaitForShownTrace(root.file("home/.config/framelift/logerror.txt")));
    EXPECT_EQ(root.read("home/messages.txt"), "") << "a first start is no error";
    const QByteArray cfg = root.read("home/.config/framelift/Config.cfg");
    EXPECT_TRUE(cfg.endsWith("\r\nIMG_\r\n0\r\n5000\r\nEnglish.ini\r\n")) << cfg.toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(FilesBelow(program), shipped) << "nothing is written beside the program";
}

namespace {

// A first copy playing the PAL test disc, capturing every frame into shots/.
struct PlayingCopy {
    Installation install;
    RuntimeFolder runtime;
    QProcess first;

    explicit PlayingCopy(bool withDisc = true)
    {
        install.env.insert("XDG_RUNTIME_DIR", runtime.dir.path());
        install.env.insert("FRAMELIFT_TEST_CONTINUOUS", "1");
        install.env.insert("PULSE_SERVER", "none");
        WriteSettings(install);
        install.start(first, withDisc ? QStringList{QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso")} : QStringList{});
    }
    ~PlayingCopy()
    {
        first.terminate();
        first.waitForFinished(20000);
    }

    // The images saved so far for the disc of that label.
    int imagesOf(const QString& label) const { return install.images(label).size(); }
    bool waitForImages(const QString& label, int atLeast, int ms = 30000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (imagesOf(label) < atLeast && clock.elapsed() < ms)
            QThread::msleep(20);
        return imagesOf(label) >= atLeast;
    }
    QStringList imageFolders() const { return QDir(install.folder.file("shots")).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    // A second copy started with path: its exit status and what it printed on standard error.
    std::pair<int, QByteArray> handOver(const QString& path) const
    {
        QProcess second;
        install.start(second, {path}, QProcess::SeparateChannels);
        if (!second.waitForFinished(20000))
            return {-1, "did not end"};
        return {second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1, second.readAllStandardError()};
    }
};

} // namespace

TEST(Program, AHandedOverPathThatHoldsNoDiscIsRefusedOnceAndTheDiscPlaysOn)
{
    PlayingCopy copy;
    ASSERT_TRUE(copy.waitForImages("MOVIE", 5)) << "the disc played and was captured";
    // The names a second copy may be given: "a.iso" newline "b" names a file
    // of its own, beside a disc called a.iso.
    TempFolder discs;
    ASSERT_TRUE(QFile::link(QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso"), discs.file("a.iso")));
    discs.write("a.iso\nb", "not a disc\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(discs.file("fifo")).constData(), 0600), 0);

    const struct {
        QString path;
        QString why; // the resolver's reason, in the window's message and on the second copy's standard error
    } cases[] = {
        {discs.file("a.iso\nb"), discs.file("a.iso\nb") + " is not a disc image"},
        {"/etc/passwd", "/etc/passwd is not a disc image"},
        {discs.file("fifo"), discs.file("fifo") + " is neither a drive, an image nor a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray messagesBefore = copy.install.messages();
        const auto [status, err] = copy.handOver(c.path);
        EXPECT_EQ(status, 1) << err.toStdString();
        EXPECT_TRUE(err.contains("framelift: the running window refused")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.why.toUtf8())) << err.toStdString();
        // The window says why, once (the message holds the path, newline and all).
        const QByteArray said = ("Error|The disc cannot be opened: " + c.why + ".|1\n").toUtf8();
        QElapsedTimer clock;
        clock.start();
        while (copy.install.messages().size() < messagesBefore.size() + said.size() && clock.elapsed() < 10000)
            QThread::msleep(20);
        QThread::msleep(300);
        EXPECT_EQ(copy.install.messages(), messagesBefore + said);
        // The disc that played plays on.
        const int saved = copy.imagesOf("MOVIE");
        EXPECT_TRUE(copy.waitForImages("MOVIE", saved + 5, 10000)) << "the disc stopped";
        EXPECT_EQ(copy.imageFolders(), QStringList{"MOVIE Images"});
        EXPECT_EQ(copy.first.state(), QProcess::Running);
    }

    // A disc whose name holds a newline opens by its whole name.
    ASSERT_TRUE(QFile::link(QStringLiteral(FRAMELIFT_FIXTURE_DIR "/wide.iso"), discs.file("b.iso\nc")));
    const auto [status, err] = copy.handOver(discs.file("b.iso\nc"));
    EXPECT_EQ(status, 0) << err.toStdString();
    EXPECT_TRUE(copy.waitForImages("WIDE", 5)) << copy.install.messages().toStdString();
}

TEST(Program, ASecondCopyThatGetsNoAnswerSaysSoAndEndsWithOne)
{
    PlayingCopy copy(false);
    ASSERT_TRUE(WaitForListening(copy.runtime.dir.path()));
    // The running copy hangs: the kernel still takes the connection and the path.
    ASSERT_EQ(::kill(pid_t(copy.first.processId()), SIGSTOP), 0);
    const QString disc = QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso");
    QElapsedTimer clock;
    clock.start();
    const auto [status, err] = copy.handOver(disc);
    const qint64 waited = clock.elapsed();
    ASSERT_EQ(::kill(pid_t(copy.first.processId()), SIGCONT), 0);
    EXPECT_EQ(status, 1) << err.toStdString();
    EXPECT_GE(waited, 4000) << "it waited for the answer";
    EXPECT_TRUE(err.contains("could not be handed to the running window: the running window did not answer"))
        << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(copy.install.messages()),
              "Error|" + disc + " could not be handed to the running Framelift window: the running window did not answer.|1\n");

    // Woken up, the window finds a path whose sender is gone: it does not act on it.
    QThread::msleep(3000);
    EXPECT_TRUE(copy.imageFolders().isEmpty()) << "no disc was opened";
    EXPECT_EQ(copy.install.messages().count('\n'), 1);
    EXPECT_EQ(copy.first.state(), QProcess::Running);
}
