// The seeded command storm of the whole window (tests/support/commandstorm)
// for as long as asked: seed S, then S+1, ..., each in a process of its own
// (so a crash or a hang ends only that seed, with its stacks), until the
// minutes are used up. Prints each seed's steps and findings, then the totals.
//
//   command_storm --minutes N --seed S [--steps K] [--log-dir DIR]
//
// Each seed takes up to K steps (default 300); its whole output is kept in
// DIR/command-storm-seed<S>.log (default /tmp). Runs on the display's
// platform (Xvfb: xvfb-run), audio to a dummy output.
#include "commandstorm.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include <sys/wait.h>

namespace {

struct Options {
    double minutes = 5;
    quint32 seed = 1;
    int steps = 300;
    std::string logDir = "/tmp";
    bool child = false;
    qint64 msLeft = -1;
};

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--minutes") == 0 && hasValue)
            o.minutes = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && hasValue)
            o.seed = quint32(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--steps") == 0 && hasValue)
            o.steps = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--log-dir") == 0 && hasValue)
            o.logDir = argv[++i];
        else if (std::strcmp(argv[i], "--child-ms") == 0 && hasValue) {
            o.child = true;
            o.msLeft = std::atoll(argv[++i]);
        } else
            return false;
    }
    return o.minutes > 0 && o.steps > 0;
}

// One seed in this process.
int RunChild(int argc, char** argv, const Options& o)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    framelift::test::StormOptions options;
    options.seed = o.seed;
    options.steps = o.steps;
    options.timeLimitMs = o.msLeft;
    const framelift::test::StormReport report = framelift::test::RunCommandStorm(options);
    return report.findings.isEmpty() ? 0 : 1;
}

struct SeedResult {
    int steps = 0;
    int findings = 0;
    int status = 0;
    bool summary = false;
};

// Runs one seed in a child, its output into its log; prints its findings.
SeedResult RunSeed(const char* self, const Options& o, quint32 seed, qint64 msLeft)
{
    const std::string log = o.logDir + "/command-storm-seed" + std::to_string(seed) + ".log";
    const std::string command = std::string("'") + self + "' --seed " + std::to_string(seed) + " --steps "
                                + std::to_string(o.steps) + " --child-ms " + std::to_string(msLeft) + " 2>&1";
    SeedResult r;
    FILE* out = std::fopen(log.c_str(), "w");
    std::deque<std::string> last;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, p)) {
            if (out)
                std::fputs(line, out);
            const std::string text = line;
            if (text.find("FINDING: ") != std::string::npos || text.find("HANG") != std::string::npos)
                std::printf("  seed %u %s", seed, line);
            if (const size_t at = text.find("storm-summary "); at != std::string::npos) {
                r.summary = true;
                const size_t steps = text.find("steps=");
                const size_t findings = text.find("findings=");
                r.steps = steps == std::string::npos ? 0 : std::atoi(text.c_str() + steps + 6);
                r.findings = findings == std::string::npos ? 0 : std::atoi(text.c_str() + findings + 9);
                std::printf("  %s", text.c_str() + at);
            }
            last.push_back(text);
            if (last.size() > 40)
                last.pop_front();
        }
        const int status = pclose(p);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        r.status = -1;
    }
    if (out)
        std::fclose(out);
    if (!r.summary) {
        // Died or hung before its summary: the last steps and the stacks say where.
        ++r.findings;
        std::printf("  seed %u ended with status %d before its summary; its last lines (all in %s):\n", seed,
                    r.status, log.c_str());
        for (const std::string& l : last)
            std::printf("    %s", l.c_str());
    }
    std::fflush(stdout);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: command_storm --minutes N --seed S [--steps K] [--log-dir DIR]\n");
        return 2;
    }
    if (o.child)
        return RunChild(argc, argv, o);

    QElapsedTimer clock;
    clock.start();
    const qint64 budget = qint64(o.minutes * 60000);
    int seeds = 0, steps = 0, findings = 0;
    QList<quint32> failing;
    for (quint32 seed = o.seed; clock.elapsed() < budget; ++seed) {
        std::printf("seed %u\n", seed);
        std::fflush(stdout);
        const SeedResult r = RunSeed(argv[0], o, seed, budget - clock.elapsed());
        ++seeds;
        steps += r.steps;
        findings += r.findings;
        if (r.findings > 0 || r.status != 0)
            failing << seed;
    }
    QStringList names;
    for (quint32 s : failing)
        names << QString::number(s);
    std::printf("command_storm: %d seeds (%u-%u), %d steps in %.1f min, %d findings%s%s\n", seeds, o.seed,
                o.seed + quint32(seeds) - 1, steps, clock.elapsed() / 60000.0, findings,
                failing.isEmpty() ? "" : "; seeds with findings: ", qPrintable(names.join(u' ')));
    return failing.isEmpty() ? 0 : 1;
}
