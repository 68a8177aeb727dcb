#include "playback/framepool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>

using framelift::FramePool;

namespace {

TEST(FramePoolTest, AFrameHeldElsewhereIsNeverWrittenAgain)
{
    FramePool pool;
    pool.configure(QSize(720, 576));
    FramePool::Buffer* first = pool.acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->image->size(), QSize(720, 576));
    EXPECT_EQ(first->bytesPerLine, 720 * 4);
    first->pixels[0] = 0x11;
    pool.display(first);

    // The stage and a snapshot hold the displayed frame: the decoder keeps
    // getting other buffers, however many frames follow.
    // A Buffer is the decoder's handle on one frame: what must never be
    // handed out again is the memory of the frame held.
    std::shared_ptr<const QImage> held = pool.current();
    ASSERT_EQ(held.get(), first->image.get());
    const uchar* heldPixels = first->pixels;
    std::set<const uchar*> seen;
    for (int i = 0; i < 20; ++i) {
        FramePool::Buffer* b = pool.acquire();
        ASSERT_NE(b->pixels, heldPixels);
        seen.insert(b->pixels);
        b->pixels[0] = 0x22; // the decoder writes the next frame
        pool.display(b);
    }
    EXPECT_EQ(held->constBits()[0], 0x11);
    // Nobody holds the others between frames, so they are reused, not multiplied.
    EXPECT_LE(seen.size(), 2u);
}

TEST(FramePoolTest, LockedBuffersAreNotHandedOutTwice)
{
    FramePool pool;
    pool.configure(QSize(64, 48));
    FramePool::Buffer* a = pool.acquire();
    FramePool::Buffer* b = pool.acquire();
    FramePool::Buffer* c = pool.acquire();
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    pool.unlock(b);
    EXPECT_EQ(pool.acquire(), b);
}

TEST(FramePoolTest, ANewSizeKeepsHeldFramesValid)
{
    FramePool pool;
    pool.configure(QSize(720, 576));
    FramePool::Buffer* old = pool.acquire();
    pool.display(old);
    std::shared_ptr<const QImage> held = pool.current();

    pool.configure(QSize(720, 480));
    FramePool::Buffer* fresh = pool.acquire();
    EXPECT_EQ(fresh->image->size(), QSize(720, 480));
    EXPECT_EQ(held->size(), QSize(720, 576)); // still readable after the pool moved on
    pool.clearCurrent();
    EXPECT_EQ(pool.current(), nullptr);
    EXPECT_EQ(pool.displayed(), 1u);
}

TEST(FramePoolTest, BuffersALongHistoryLetGoOfAreGivenBack)
{
    // The history of frames shown holds fifty frames, so the pool grows;
    // once it lets go of forty, the pool keeps only a few spare buffers.
    FramePool pool;
    pool.configure(QSize(64, 48));
    std::vector<std::shared_ptr<const QImage>> history;
    for (int i = 0; i < 50; ++i) {
        FramePool::Buffer* b = pool.acquire();
        b->pixels[0] = uchar(i);
        pool.display(b);
        history.push_back(b->image);
    }
    EXPECT_EQ(pool.bufferCount(), 50);
    history.erase(history.begin(), history.begin() + 40);
    FramePool::Buffer* next = pool.acquire();
    EXPECT_LE(pool.bufferCount(), 10 + 1 + FramePool::kSpareBuffers);
    EXPECT_GE(pool.bufferCount(), 10 + 1);
    for (size_t i = 0; i < history.size(); ++i)
        EXPECT_EQ(history[i]->constBits()[0], uchar(40 + i)) << "what is still held is never written again";
    EXPECT_TRUE(std::none_of(history.begin(), history.end(), [&](const auto& h) { return h.get() == next->image.get(); }));
}

TEST(FramePoolTest, AFrameLetGoOfOnAnotherThreadIsWrittenOnlyAfterItsLastRead)
{
    // The exact-frame worker reads pictures of the pool on its own thread
    // and lets go of them there. The decoder may write into that memory
    // only after the worker's last read: a frame read whole is all one
    // value (the decoder fills each frame with one), and ThreadSanitizer
    // sees any write that is not ordered after the reads.
    FramePool pool;
    pool.configure(QSize(64, 48));
    std::atomic<bool> stop{false};
    std::atomic<int> looked{0};
    std::atomic<int> torn{0};
    std::thread worker([&] {
        while (!stop.load()) {
            const std::shared_ptr<const QImage> frame = pool.current();
            if (!frame)
                continue;
            const uchar* p = frame->constBits();
            const qsizetype n = frame->sizeInBytes();
            for (qsizetype i = 0; i < n; ++i)
                if (p[i] != p[0]) {
                    ++torn;
                    break;
                }
            ++looked;
        }
    });
    const qsizetype bytes = qsizetype(64) * 4 * 48;
    for (int i = 0; i < 3000 || looked.load() < 50; ++i) {
        FramePool::Buffer* b = pool.acquire();
        ASSERT_NE(b, nullptr);
        std::memset(b->pixels, i & 0xff, size_t(bytes));
        pool.display(b);
        pool.unlock(b);
        if (i > 200000)
            break;
    }
    stop = true;
    worker.join();
    EXPECT_GE(looked.load(), 50);
    EXPECT_EQ(torn.load(), 0) << "a frame was written while the worker read it";
    // Every frame came back: only spares and the one on screen remain.
    EXPECT_LE(pool.bufferCount(), 2 + FramePool::kSpareBuffers);
}

} // namespace
