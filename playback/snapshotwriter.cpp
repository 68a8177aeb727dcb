#include "playback/snapshotwriter.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <pthread.h>
#include <sched.h>
#include <setjmp.h>
#include <spng.h>
#include <stdio.h> // renameat2
#include <sys/stat.h> // statx
#include <unistd.h>
#include <zlib.h>

namespace framelift {

// ---- sizes and names -------------------------------------------------------

QSize DisplaySize(QSize coded, int sarNum, int sarDen)
{
    if (sarNum <= 0 || sarDen <= 0 || coded.width() <= 0 || coded.height() <= 0)
        return coded;
    // Nearest pixel, halves up: 720 * 32 / 27 = 853.3 -> 853.
    const qint64 num = qint64(coded.width()) * sarNum;
    const qint64 width = (2 * num + sarDen) / (2 * qint64(sarDen));
    if (width < 1 || width > 65535)
        return coded; // no real frame has such an aspect; keep the coded picture
    return QSize(int(width), coded.height());
}

bool SnapshotIsJpeg(const QString& format)
{
    return format.compare(QLatin1String("JPG"), Qt::CaseInsensitive) == 0
        || format.compare(QLatin1String("JPEG"), Qt::CaseInsensitive) == 0;
}

QString SnapshotFileName(const QString& prefix, quint64 number, const QString& format)
{
    return prefix + QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'))
        + (SnapshotIsJpeg(format) ? QLatin1String(".jpg") : QLatin1String(".png"));
}

bool SnapshotPrefixIsSafe(const QString& prefix)
{
    return !prefix.contains(QLatin1Char('/')) && !prefix.contains(QChar(0))
        && prefix != QLatin1String(".") && prefix != QLatin1String("..");
}

// ---- scaling ---------------------------------------------------------------

// Qt's smooth scaling interpolates when enlarging and averages when
// shrinking; it measured as cheap as a plain bilinear of our own
// (bench/capture_bench), so there is no need for one.
QImage ScaleToDisplay(const QImage& frame, QSize displaySize)
{
    QImage src = frame.format() == QImage::Format_RGB32 ? frame : frame.convertToFormat(QImage::Format_RGB32);
    if (src.isNull() || displaySize.isEmpty() || src.size() == displaySize)
        return src;
    return src.scaled(displaySize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

// ---- encoders --------------------------------------------------------------

QByteArray EncodePng(const QImage& image)
{
    const QImage src = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (src.isNull())
        return {};
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx)
        return {};
    // The Up filter with run-length deflate at level 1 measured fastest on
    // video frames, grainy or clean, for files at most an eighth bigger than
    // the best fast setting (bench/capture_bench).
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, Z_RLE);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    spng_ihdr ihdr = {};
    ihdr.width = quint32(src.width());
    ihdr.height = quint32(src.height());
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    int rc = spng_set_ihdr(ctx, &ihdr);
    if (rc == 0)
        rc = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    std::vector<unsigned char> row(size_t(src.width()) * 3);
    for (int y = 0; rc == 0 && y < src.height(); ++y) {
        const quint32* in = reinterpret_cast<const quint32*>(src.constScanLine(y));
        unsigned char* out = row.data();
        for (int x = 0; x < src.width(); ++x, out += 3) {
            out[0] = uchar(in[x] >> 16);
            out[1] = uchar(in[x] >> 8);
            out[2] = uchar(in[x]);
        }
        rc = spng_encode_row(ctx, row.data(), row.size());
    }
    QByteArray result;
    if (rc == SPNG_EOI) {
        size_t length = 0;
        int error = 0;
        void* buffer = spng_get_png_buffer(ctx, &length, &error);
        if (buffer && error == 0)
            result = QByteArray(static_cast<const char*>(buffer), qsizetype(length));
        free(buffer);
    }
    spng_ctx_free(ctx);
    return result;
}

namespace {

// libjpeg reports errors by calling error_exit, which must not return.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr) {}

struct JpegRun {
    jpeg_compress_struct info;
    JpegError error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// Kept apart from EncodeJpeg so nothing with a destructor lives across setjmp.
bool runJpeg(JpegRun& run, const QImage& src, int quality)
{
    run.info.err = jpeg_std_error(&run.error.manager);
    run.error.manager.error_exit = jpegFail;
    run.error.manager.output_message = jpegQuiet;
    if (setjmp(run.error.jump)) {
        jpeg_destroy_compress(&run.info);
        return false;
    }
    jpeg_create_compress(&run.info);
    jpeg_mem_dest(&run.info, &run.buffer, &run.size);
    run.info.image_width = JDIMENSION(src.width());
    run.info.image_height = JDIMENSION(src.height());
    run.info.input_components = 4;
    // RGB32 is one 0xffRRGGBB word per pixel, so the byte order decides.
    run.info.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&run.info);
    // The defaults keep 4:2:0 chroma: a DVD's picture is 4:2:0 already, so
    // full chroma would only make bigger files.
    jpeg_set_quality(&run.info, quality, TRUE);
    jpeg_start_compress(&run.info, TRUE);
    while (run.info.next_scanline < run.info.image_height) {
        JSAMPROW line = const_cast<JSAMPROW>(src.constScanLine(int(run.info.next_scanline)));
        jpeg_write_scanlines(&run.info, &line, 1);
    }
    jpeg_finish_compress(&run.info);
    jpeg_destroy_compress(&run.info);
    return true;
}

} // namespace

QByteArray EncodeJpeg(const QImage& image, int quality)
{
    const QImage src = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (src.isNull())
        return {};
    JpegRun run;
    const bool ok = runJpeg(run, src, std::clamp(quality, 1, 100));
    QByteArray result;
    if (ok && run.buffer)
        result = QByteArray(reinterpret_cast<const char*>(run.buffer), qsizetype(run.size));
    free(run.buffer);
    return result;
}

// ---- files -----------------------------------------------------------------

namespace {

// Writes the bytes to a new hidden file in the folder; its path, or empty
// when anything failed (nothing is left behind then). open() with O_EXCL and
// mode 0666 lets the umask decide the permissions, as for any other file.
std::string writeTemporary(const std::string& folder, const QByteArray& bytes)
{
    static std::atomic<quint64> serial{0};
    std::string path;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        path = folder + "/.framelift-" + std::to_string(getpid()) + '-' + std::to_string(serial++) + ".tmp";
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return {};
    }
    if (fd < 0)
        return {};
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n > 0) {
            data += n;
            left -= n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            ok = false; // a full disk, a quota, an I/O error
        }
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

// SnapshotFileName on the encoded prefix.
std::string fileName(const std::string& prefix, quint64 number, const std::string& extension)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%05llu", static_cast<unsigned long long>(number));
    return prefix + digits + extension;
}

// The number in a name made by SnapshotFileName, or 0 when the name is not one.
quint64 numberOf(const std::string& name, const std::string& prefix, const std::string& extension)
{
    if (name.size() < prefix.size() + 5 + extension.size() || name.compare(0, prefix.size(), prefix) != 0
        || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return 0;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    if (digits.size() > 19 || (digits.size() > 5 && digits[0] == '0'))
        return 0;
    quint64 n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + quint64(c - '0');
    }
    return n;
}

// Which folder a path names right now. A folder removed and made again under
// the same name is another folder: it gets another inode, or, where the file
// system hands the freed inode straight back (ext4 does, nearly always),
// another birth time.
struct FolderId {
    bool known = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornSec = 0;
    quint32 bornNsec = 0;

    bool operator==(const FolderId&) const = default;
};

FolderId folderId(const std::string& folder)
{
    FolderId id;
    struct statx st {};
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_INO | STATX_BTIME, &st) != 0)
        return id;
    id.known = true;
    id.device = (quint64(st.stx_dev_major) << 32) | st.stx_dev_minor;
    id.inode = st.stx_ino;
    if (st.stx_mask & STATX_BTIME) {
        id.bornSec = st.stx_btime.tv_sec;
        id.bornNsec = st.stx_btime.tv_nsec;
    }
    return id;
}

// The numbers already taken in one folder for one prefix and extension, and
// where the search for a free one resumes: the folder is read once, not for
// every image, as long as it stays the same folder.
struct Numbering {
    bool scanned = false;
    FolderId folder; // the folder the scan read
    quint64 next = 1;
    std::set<quint64> taken; // taken numbers at or above next
};

bool scan(Numbering& n, const std::string& folder, const std::string& prefix, const std::string& extension)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    n.taken.clear();
    while (const dirent* entry = ::readdir(dir)) {
        const quint64 number = numberOf(entry->d_name, prefix, extension);
        if (number >= n.next)
            n.taken.insert(number);
    }
    ::closedir(dir);
    n.scanned = true;
    return true;
}

// Renames without ever replacing an existing file; errno tells why not.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system without the flag: a hard link fails the same way on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// Gives the temporary file the first free number. A name taken behind our
// back (another program writing there) shows as EEXIST: read the folder
// again and go on with the next number. The temporary file is gone in the end.
bool moveIntoPlace(const std::string& temp, const std::string& folder, const std::string& prefix,
                   const std::string& extension, Numbering& n)
{
    bool ok = n.scanned || scan(n, folder, prefix, extension);
    for (int collisions = 0; ok; ) {
        while (n.taken.count(n.next))
            n.taken.erase(n.next++);
        if (renameNoReplace(temp, folder + '/' + fileName(prefix, n.next, extension))) {
            ++n.next;
            return true;
        }
        if (errno != EEXIST || ++collisions > 1000)
            break;
        n.taken.insert(n.next);
        ok = scan(n, folder, prefix, extension);
    }
    ::unlink(temp.c_str());
    return false;
}

} // namespace

// ---- the writer ------------------------------------------------------------

namespace {

// A job encoded and written under its temporary name, waiting for its turn
// to take a number.
struct Prepared {
    bool ok = false;
    std::string folder;
    std::string prefix;
    std::string extension;
    std::string tempPath;
};

Prepared prepare(const SnapshotJob& job)
{
    Prepared p;
    if (!job.frame || job.frame->isNull() || job.folder.isEmpty() || !SnapshotPrefixIsSafe(job.prefix))
        return p;
    const bool jpeg = SnapshotIsJpeg(job.format);
    // Without a known display size the frame is saved as it is.
    const QSize size = job.displaySize.isValid() && !job.displaySize.isEmpty() ? job.displaySize : job.frame->size();
    const QImage image = ScaleToDisplay(*job.frame, size);
    const QByteArray bytes = jpeg ? EncodeJpeg(image) : EncodePng(image);
    if (bytes.isEmpty())
        return p;
    p.folder = QFile::encodeName(job.folder).toStdString();
    p.prefix = QFile::encodeName(job.prefix).toStdString();
    p.extension = jpeg ? ".jpg" : ".png";
    p.tempPath = writeTemporary(p.folder, bytes);
    p.ok = !p.tempPath.empty();
    return p;
}

} // namespace

struct SnapshotWriter::State {
    int maxPending = 8;

    std::mutex mutex; // guards everything up to the counters
    std::condition_variable workReady;
    std::condition_variable allDone;
    std::deque<std::pair<quint64, SnapshotJob>> queue;
    std::map<quint64, Prepared> prepared;
    quint64 nextTicket = 0;
    quint64 nextCommit = 0;
    int pending = 0;
    int peak = 0;
    bool stopping = false;

    // Held by the one thread that moves prepared files into place; the
    // numbering state is touched only under it.
    std::mutex commitMutex;
    std::map<std::string, Numbering> numbering;

    std::atomic<quint64> written{0};
    std::atomic<quint64> dropped{0};
    std::atomic<quint64> failed{0};

    std::vector<std::thread> threads;

    void run();
    void commitReady();
    void commit(Prepared& p);
};

void SnapshotWriter::State::run()
{
    // Encoding takes whatever the window's thread and the decoder leave: an
    // idle-class thread gives way at once when either wakes, so the 10 ms
    // timer keeps its pace even while both cores encode.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    for (;;) {
        std::pair<quint64, SnapshotJob> item;
        {
            std::unique_lock lock(mutex);
            workReady.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
                return; // stopping, and everything accepted has been taken
            item = std::move(queue.front());
            queue.pop_front();
        }
        Prepared p = prepare(item.second);
        item.second.frame.reset(); // the frame is no longer needed while waiting for the turn
        {
            std::lock_guard lock(mutex);
            prepared.emplace(item.first, std::move(p));
        }
        commitReady();
    }
}

// Moves prepared files into place strictly in submit order. Whichever worker
// finds the next ticket ready commits it and every ready ticket after it, so
// no worker ever waits for another one's encoding.
void SnapshotWriter::State::commitReady()
{
    std::lock_guard commitLock(commitMutex);
    for (;;) {
        Prepared p;
        {
            std::lock_guard lock(mutex);
            auto it = prepared.find(nextCommit);
            if (it == prepared.end())
                return;
            p = std::move(it->second);
            prepared.erase(it);
        }
        commit(p);
        {
            std::lock_guard lock(mutex);
            ++nextCommit;
            --pending;
            if (pending == 0)
                allDone.notify_all();
        }
    }
}

void SnapshotWriter::State::commit(Prepared& p)
{
    const std::string key = p.folder + '\0' + p.prefix + '\0' + p.extension;
    if (p.ok) {
        // The user may have deleted the folder and the capture made it again
        // since the last image: that empty folder numbers from 00001 again.
        // One stat per image; the folder is read again only when it changed.
        const FolderId id = folderId(p.folder);
        Numbering& n = numbering[key];
        if (n.scanned && n.folder != id)
            n = Numbering{};
        if (!n.scanned)
            n.folder = id;
    }
    if (p.ok && moveIntoPlace(p.tempPath, p.folder, p.prefix, p.extension, numbering[key])) {
        ++written;
        return;
    }
    // The folder may have gone or been replaced: count again from its
    // contents next time, so a new folder starts at 00001 again.
    numbering.erase(key);
    ++failed;
}

SnapshotWriter::SnapshotWriter(int maxPending, int workers)
    : d(std::make_unique<State>())
{
    d->maxPending = std::max(1, maxPending);
    const int count = std::max(1, workers);
    for (int i = 0; i < count; ++i)
        d->threads.emplace_back([state = d.get()] { state->run(); });
}

SnapshotWriter::~SnapshotWriter()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->workReady.notify_all();
    for (std::thread& t : d->threads)
        t.join();
}

bool SnapshotWriter::submit(SnapshotJob job)
{
    {
        // The workers run in the idle class and hold this lock only for a few
        // instructions, but one preempted while holding it could keep the
        // window's thread waiting behind busier threads. Never wait for it:
        // a request that finds it taken for longer than a moment is dropped.
        std::unique_lock lock(d->mutex, std::try_to_lock);
        for (int spin = 0; !lock.owns_lock() && spin < 200; ++spin) {
            std::this_thread::yield();
            lock.try_lock();
        }
        if (!lock.owns_lock()) {
            ++d->dropped;
            return false;
        }
        if (d->stopping || d->pending >= d->maxPending) {
            ++d->dropped;
            return false;
        }
        d->queue.emplace_back(d->nextTicket++, std::move(job));
        ++d->pending;
        d->peak = std::max(d->peak, d->pending);
    }
    d->workReady.notify_one();
    return true;
}

bool SnapshotWriter::waitForDone(int msecs)
{
    std::unique_lock lock(d->mutex);
    auto idle = [this] { return d->pending == 0; };
    if (msecs < 0) {
        d->allDone.wait(lock, idle);
        return true;
    }
    return d->allDone.wait_for(lock, std::chrono::milliseconds(msecs), idle);
}

quint64 SnapshotWriter::written() const { return d->written; }
quint64 SnapshotWriter::dropped() const { return d->dropped; }
quint64 SnapshotWriter::failed() const { return d->failed; }

int SnapshotWriter::pending() const
{
    std::lock_guard lock(d->mutex);
    return d->pending;
}

int SnapshotWriter::peakPending() const
{
    std::lock_guard lock(d->mutex);
    return d->peak;
}

} // namespace framelift
