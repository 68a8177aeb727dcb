// Start-up time of the installed program against the portable program folder,
// in the same run: from starting the process to the main window being shown.
// Each layout is started in turn, settings already in place, and the median
// of the runs is printed with the ratio (target: installed at most 1.1x).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QByteArray kSettings = " 0 \r\n/tmp\r\nIMG_\r\n 0 \r\n 5000 \r\nEnglish.ini\r\n";

bool Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool CopyProgram(const QString& to)
{
    const QString from = QStringLiteral(FRAMELIFT_MESSAGELOG_PROGRAM);
    QDir().mkpath(QFileInfo(to).path());
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::permissions(from));
}

// Milliseconds from the start of the process to its window being shown; -1 on failure.
double StartUpMs(const QString& program, const QProcessEnvironment& env, const QString& log)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(program, {log});
    if (!p.waitForStarted(10000))
        return -1;
    QByteArray out;
    while (!out.contains("shown\n")) {
        if (!p.waitForReadyRead(20000))
            return -1;
        out += p.readAllStandardOutput();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    p.waitForFinished(20000);
    return ms;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    QTemporaryDir dir;
    QFile english(QStringLiteral(FRAMELIFT_PROGRAM_DIR "/Lang/English.ini"));
    if (!english.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray pack = english.readAll();

    // Portable: a complete program folder.
    const QString portable = dir.filePath("portable/framelift");
    // Installed: usr/bin with usr/share/framelift, settings in the user's config folder.
    const QString installed = dir.filePath("usr/bin/framelift");
    if (!CopyProgram(portable) || !CopyProgram(installed) || !Write(dir.filePath("portable/Lang/English.ini"), pack)
        || !Write(dir.filePath("portable/Config.cfg"), kSettings)
        || !Write(dir.filePath("usr/share/framelift/Lang/English.ini"), pack)
        || !Write(dir.filePath("home/.config/framelift/Config.cfg"), kSettings)) {
        std::fprintf(stderr, "cannot lay out the program folders\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("FRAMELIFT_TEST_QUIT_WHEN_SHOWN", "1");
    env.insert("PULSE_SERVER", "none");
    env.insert("HOME", dir.filePath("home"));
    env.remove("XDG_CONFIG_HOME");
    env.remove("XDG_DATA_HOME");
    QDir().mkpath(dir.filePath("run"));
    QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));

    std::vector<double> portableMs, installedMs;
    // One of each first, not counted: the disk cache and the libraries warm up.
    StartUpMs(portable, env, dir.filePath("portable.log"));
    StartUpMs(installed, env, dir.filePath("installed.log"));
    for (int i = 0; i < runs; ++i) {
        portableMs.push_back(StartUpMs(portable, env, dir.filePath("portable.log")));
        installedMs.push_back(StartUpMs(installed, env, dir.filePath("installed.log")));
    }
    if (std::count(portableMs.begin(), portableMs.end(), -1.0) || std::count(installedMs.begin(), installedMs.end(), -1.0)) {
        std::fprintf(stderr, "a start failed\n");
        return 1;
    }
    const double p = Median(portableMs), in = Median(installedMs);
    std::printf("start to window shown, median of %d runs each\n", runs);
    std::printf("portable folder:   %8.1f ms\n", p);
    std::printf("installed layout:  %8.1f ms\n", in);
    std::printf("installed/portable: %7.2fx (target at most 1.10x)\n", in / p);
    return 0;
}
