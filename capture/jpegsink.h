#pragma once
// What both JPEG encoders share: libjpeg's errors turned into a jump back,
// the start and end of a picture, and the memory destination kept from one
// picture to the next on a thread.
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

// Starts a picture of width x height whose samples come as components in
// space (raw: the planes themselves, 2x2 luma to each chroma sample), with
// the images' comment. Called after the caller's setjmp: an error jumps
// back there.
inline void Start(jpeg_compress_struct& info, unsigned char** buffer, unsigned long* size, int width, int height,
                  int components, J_COLOR_SPACE space, bool raw, int quality, const QByteArray& comment)
{
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    // The defaults keep 4:2:0 chroma: a DVD's picture is 4:2:0 already, so
    // full chroma would only make bigger files.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.raw_data_in = raw ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    if (!comment.isEmpty())
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.constData()),
                          unsigned(comment.size()));
}

// Ends the picture Start began.
inline void Finish(jpeg_compress_struct& info)
{
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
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
