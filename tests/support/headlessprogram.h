#pragma once
// A copy of the program in a folder of its own, with settings whose prefix
// is CFG_, run as a process with no display at all (DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM unset): for the commands that save
// images without a window.
#include "tempfolder.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace framelift::test {

struct Headless {
    TempFolder folder;

    Headless()
    {
        const QString program = QStringLiteral(FRAMELIFT_PROGRAM_DIR "/framelift");
        QFile::copy(program, folder.file("framelift"));
        QFile::setPermissions(folder.file("framelift"), QFile::permissions(program));
        folder.write("Config.cfg", "0\r\n" + folder.file("shots").toUtf8() + "\r\nCFG_\r\n0\r\n1000\r\nEnglish.ini\r\n");
    }

    struct Result {
        int status = -1;
        QString err;
        QByteArray errBytes;
    };

    Result run(const QStringList& args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        p.setProcessEnvironment(env);
        p.start(folder.file("framelift"), args);
        Result r;
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return r;
        r.status = p.exitCode();
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
};

} // namespace framelift::test
