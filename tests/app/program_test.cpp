// The built program as a process: first start in an empty program folder and
// the single-instance refusal of a second copy. The copy installed here is
// the program with its message boxes written to a log file, so nothing waits
// for a person.
#include "tempfolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace framelift::test;

namespace {

struct Installation {
    TempFolder folder;

    Installation()
    {
        const QString program = QStringLiteral(FRAMELIFT_PROGRAM_DIR);
        const QString logged = QStringLiteral(FRAMELIFT_MESSAGELOG_PROGRAM);
        QFile::copy(logged, folder.file("framelift"));
        QFile::setPermissions(folder.file("framelift"), QFile::permissions(logged));
        QFile english(program + "/Lang/English.ini");
        english.open(QIODevice::ReadOnly);
        folder.write("Lang/English.ini", english.readAll());
    }

    void start(QProcess& p) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(folder.file("framelift"), {folder.file("messages.txt")});
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    QByteArray messages() const { return folder.read("messages.txt"); }

    bool waitForMessages(int lines, int ms = 20000) const
    {
        QElapsedTimer t;
        t.start();
        while (messages().count('\n') < lines) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(50);
        }
        return true;
    }
};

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
