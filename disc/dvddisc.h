#pragma once
// An open disc through libdvdread. libdvdread reports through a logger
// callback here, so its banner about encryption support and its complaints
// about damaged files never reach stderr; the last message is kept for the
// error detail.
#include <QString>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <memory>

namespace framelift {

struct IfoCloser {
    void operator()(ifo_handle_t* ifo) const { ifoClose(ifo); }
};
using IfoPtr = std::unique_ptr<ifo_handle_t, IfoCloser>;

struct DvdFileCloser {
    void operator()(dvd_file_t* file) const { DVDCloseFile(file); }
};
using DvdFilePtr = std::unique_ptr<dvd_file_t, DvdFileCloser>;

class DvdDisc {
public:
    // Null when libdvdread cannot open the path as a disc.
    static std::unique_ptr<DvdDisc> Open(const QString& path);
    ~DvdDisc();
    DvdDisc(const DvdDisc&) = delete;
    DvdDisc& operator=(const DvdDisc&) = delete;

    dvd_reader_t* reader() const { return reader_; }
    // The IFO of the video manager (0) or a title set (1 ...); null when
    // neither the IFO nor its backup can be read.
    IfoPtr OpenIfo(int titleSet) const;
    // The title VOBs of a title set, read with DVDReadBlocks.
    DvdFilePtr OpenTitleVobs(int titleSet) const;
    QString lastMessage() const { return lastMessage_; }

private:
    DvdDisc() = default;
    static void Log(void* self, dvd_logger_level_t level, const char* format, va_list args);

    dvd_reader_t* reader_ = nullptr;
    QString lastMessage_;
};

} // namespace framelift
