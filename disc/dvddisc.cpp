#include "disc/dvddisc.h"

#include "system/pathbytes.h"

#include <cstdarg>
#include <cstdio>

#include <sys/stat.h>

namespace framelift {

std::unique_ptr<DvdDisc> DvdDisc::Open(const QString& path)
{
    // libdvdread reports a path it cannot find with perror, past its logger.
    const QByteArray name = PathBytes(path);
    struct stat st {};
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return nullptr;
    std::unique_ptr<DvdDisc> disc(new DvdDisc);
    static const dvd_logger_cb logger{&DvdDisc::Log};
    // The disc object is the logger's context: it stays put while open.
    disc->reader_ = DVDOpen2(disc.get(), &logger, name.constData());
    if (!disc->reader_)
        return nullptr;
    return disc;
}

DvdDisc::~DvdDisc()
{
    if (reader_)
        DVDClose(reader_);
}

void DvdDisc::Log(void* self, dvd_logger_level_t level, const char* format, va_list args)
{
    // Information (the banner) and debugging go nowhere; errors and
    // warnings are kept for the error detail.
    if ((level != DVD_LOGGER_LEVEL_ERROR && level != DVD_LOGGER_LEVEL_WARN) || !self)
        return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    static_cast<DvdDisc*>(self)->lastMessage_ = QString::fromLocal8Bit(text).trimmed();
}

IfoPtr DvdDisc::OpenIfo(int titleSet) const
{
    return IfoPtr(ifoOpen(reader_, titleSet));
}

DvdFilePtr DvdDisc::OpenTitleVobs(int titleSet) const
{
    return DvdFilePtr(DVDOpenFile(reader_, titleSet, DVD_READ_TITLE_VOBS));
}

} // namespace framelift
