// Cost of a caption lookup in a full pack (cached, and when the pack must be
// read again) and of reading Config.cfg. Prints ns per operation.
#include "settings/configfile.h"
#include "settings/languagekeys.h"
#include "settings/languagereader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace framelift;

namespace {

// Runs op n times and returns the mean time per run in nanoseconds.
double NsPerOp(int n, const std::function<void(int)>& op)
{
    // The clock is read once around all n runs, so the figure includes the std::function call;
    // 200000 runs taking 40 ms in total give 200 ns.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        op(i);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / n;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write fails the same way as a failed open, so no timing ever runs on a partial pack.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Lang");

    QByteArray pack = "[Framelift Language Pack]\r\n";
    const QStringList keys = OriginalKeys();
    for (const QString& key : keys)
        pack += key.toUtf8() + '=' + DefaultText(key).toUtf8() + "\r\n";
    // B.ini is a byte copy of A.ini, so alternating between the two names costs the same parse
    // whichever is chosen.
    WriteFile(dir.filePath("Lang/A.ini"), pack);
    WriteFile(dir.filePath("Lang/B.ini"), pack);

    Settings s;
    s.Paths = ProgramPaths::Portable(dir.path());
    s.LanguageFile = "A.ini";
    const LanguageReader reader(s);
    qsizetype sink = 0;

    reader.Text("01"); // the first lookup parses
    // The warm-up lookup above keeps the first parse out of this figure; keys must not be empty,
    // or the modulo divides by zero.
    const double cached = NsPerOp(200000, [&](int i) {
        sink += reader.SetCaptionfromINI(keys[i % keys.size()], QStringLiteral("x")).size();
    });
    // Switching packs at every call makes each lookup read and parse its pack.
    const double reread = NsPerOp(5000, [&](int i) {
        // Odd i picks A.ini and even i picks B.ini, so every call names a different pack from the
        // call before.
        s.LanguageFile = (i % 2) ? QStringLiteral("A.ini") : QStringLiteral("B.ini");
        sink += reader.Text(keys[i % keys.size()]).size();
    });
    const double parse = NsPerOp(5000, [&](int) { sink += ParsePack(pack).size(); });

    Settings cfg;
    cfg.Paths = ProgramPaths::Portable(dir.path());
    ApplyDefaults(cfg);
    // Saving first writes Config.cfg, which each LoadSettings below must find; any other outcome
    // exits at once.
    SaveSettings(cfg);
    const double load = NsPerOp(20000, [&](int) {
        if (LoadSettings(cfg) != LoadOutcome::Read)
            std::exit(1);
    });
    const QByteArray bytes = SavedConfigBytes(cfg);
    // Results feed sink so the work cannot be dropped as unused.
    const double readBytes = NsPerOp(200000, [&](int) { sink += ReadConfigBytes(bytes, cfg); });
    const double save = NsPerOp(2000, [&](int) { sink += SaveSettings(cfg); });

    std::printf("pack of %lld keys, %lld bytes\n", static_cast<long long>(keys.size()),
                static_cast<long long>(pack.size()));
    std::printf("lookup, cached pack:         %10.0f ns/op\n", cached);
    std::printf("lookup, pack read again:     %10.0f ns/op\n", reread);
    std::printf("ParsePack alone:             %10.0f ns/op\n", parse);
    std::printf("LoadSettings (Config.cfg):   %10.0f ns/op\n", load);
    std::printf("ReadConfigBytes alone:       %10.0f ns/op\n", readBytes);
    std::printf("SaveSettings (atomic):       %10.0f ns/op\n", save);
    // sink only counts sizes and results, so it stays zero only if every operation produced
    // nothing, and that exits with 1.
    return sink == 0 ? 1 : 0;
}
