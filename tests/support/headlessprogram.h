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

#include <memory>
#include <vector>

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

    Result run(const QStringList& args) const { return runTogether({args}).front(); }

    // Several copies of the program started at once, each with its own
    // arguments, as a user runs a collection side by side; waits for all.
    std::vector<Result> runTogether(const std::vector<QStringList>& commands) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const QStringList& args : commands) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->start(folder.file("framelift"), args);
            runs.push_back(std::move(p));
        }
        std::vector<Result> results(runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            QProcess& p = *runs[i];
            if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit)
                continue;
            results[i].status = p.exitCode();
            results[i].err = QString::fromLocal8Bit(p.readAllStandardError());
        }
        return results;
    }
};

} // namespace framelift::test
