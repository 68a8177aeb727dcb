#pragma once
// Pixel memory for pictures, kept for the next picture instead of going back
// to the system. A picture of a DVD frame is over a megabyte, which malloc
// serves by mmap: every picture would cost an mmap, a page fault per page
// and a munmap. The pool hands out QImages over blocks it keeps; when the
// last QImage sharing a block is gone (however many copies or shared_ptrs
// held it, on whatever thread), the block comes back under the pool's lock
// and is handed out again. That return is the only way a block becomes free:
// a block is never written while anything can still read it.
//
// Blocks of the sizes asked for lately are kept, a few spare ones at most;
// the pool may go before the pictures it handed out (they then free their
// memory themselves). Thread-safe.
#include <QImage>
#include <QSize>

#include <memory>

namespace framelift {

class PicturePool {
public:
    static constexpr int kDefaultSpare = 6;

    explicit PicturePool(int spare = kDefaultSpare);
    ~PicturePool();
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;

    // An image of that size and format whose lines are bytesPerLine apart
    // (0: packed) over memory for at least `lines` lines (0: its height;
    // decoders may write whole macroblock rows beyond it). Its pixels are
    // left as the last picture wrote them. A null image when out of memory.
    QImage Take(QSize size, QImage::Format format, int bytesPerLine = 0, int lines = 0);

    // Blocks in existence: handed out and spare.
    int blocks() const;
    int spare() const;
    // Blocks made since the pool was: a steady run makes none after its start.
    quint64 made() const;
    // Frees the spare blocks.
    void Trim();

    // The pool for the pictures of the frame-exact reader, its converter,
    // the image encoders and the history (one title's sizes at a time).
    static PicturePool& Shared();

private:
    struct State;
    // QImage's cleanup: the last image over a block is gone.
    static void ReturnBlock(void* info);
    std::shared_ptr<State> state_;
};

} // namespace framelift
