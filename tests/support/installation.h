#pragma once
// The built program as a process, in a temporary program folder of its own:
// the copy installed there is the program with its message boxes written to
// messages.txt in that folder, so nothing waits for a person. It starts
// offscreen, with env set besides the system's environment (a null value
// removes a variable).
#include "tempfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace framelift::test {

struct Installation {
    TempFolder folder;
    QMap<QString, QString> env; // set for the program besides the system's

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

    void start(QProcess& p, const QStringList& args = {}, QProcess::ProcessChannelMode channels =
                                                               QProcess::ForwardedErrorChannel) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QT_QPA_PLATFORM", "offscreen");
        for (auto it = env.cbegin(); it != env.cend(); ++it) {
            if (it.value().isNull())
                e.remove(it.key());
            else
                e.insert(it.key(), it.value());
        }
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(channels);
        p.start(folder.file("framelift"), QStringList{folder.file("messages.txt")} + args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    QByteArray messages() const { return folder.read("messages.txt"); }

    // Config.cfg saving PNG images into shots/ of the folder.
    void saveIntoShots() const
    {
        folder.write("Config.cfg", "0\r\n" + QFile::encodeName(folder.file("shots"))
                                       + "\r\nIMG_\r\n0\r\n5000\r\nEnglish.ini\r\n");
        QDir().mkpath(folder.file("shots"));
    }
    // The images saved so far for the disc of that label, by name.
    QStringList images(const QString& label) const
    {
        return QDir(folder.file("shots/" + label + " Images")).entryList(QDir::Files, QDir::Name);
    }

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

} // namespace framelift::test
