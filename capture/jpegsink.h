#pragma once
// What both JPEG encoders share: libjpeg's errors turned into a jump back,
// and the memory destination kept from one picture to the next on a thread.
#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <setjmp.h>

namespace framelift::jpeg {

// libjpeg reports errors by calling error_exit, which must not return.
struct Error {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

[[noreturn]] inline void Fail(j_common_ptr info)
{
    longjmp(reinterpret_cast<Error*>(info->err)->jump, 1);
}

inline void Quiet(j_common_ptr) {}

inline void Attach(jpeg_compress_struct& info, Error& error)
{
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = Fail;
    error.manager.output_message = Quiet;
}

// libjpeg's memory destination writes into the buffer it is given and only
// mallocs a bigger one when that is full; the bigger one is kept instead.
class Scratch {
public:
    ~Scratch() { free(data_); }
    // The buffer and its size for jpeg_mem_dest; false when out of memory.
    bool Lend(unsigned char*& buffer, unsigned long& size)
    {
        if (!data_) {
            data_ = static_cast<unsigned char*>(malloc(kBytes));
            capacity_ = data_ ? kBytes : 0;
        }
        buffer = data_;
        size = capacity_;
        return data_ != nullptr;
    }
    // After the run: keeps a bigger buffer libjpeg grew, copies the image out.
    bool Keep(bool ok, unsigned char* buffer, unsigned long size, QByteArray& out)
    {
        if (ok && buffer && buffer != data_) {
            free(data_);
            data_ = buffer;
            capacity_ = size;
        }
        if (!ok || !buffer) {
            if (buffer && buffer != data_)
                free(buffer); // grown before the failure
            return false;
        }
        out.resize(qsizetype(size));
        std::memcpy(out.data(), buffer, size);
        return true;
    }
    static Scratch& OfThread()
    {
        thread_local Scratch scratch;
        return scratch;
    }

private:
    static constexpr unsigned long kBytes = 1 << 20;
    unsigned char* data_ = nullptr;
    unsigned long capacity_ = 0;
};

} // namespace framelift::jpeg
