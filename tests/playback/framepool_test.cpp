#include "playback/framepool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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
    std::shared_ptr<const QImage> held = pool.current();
    ASSERT_EQ(held.get(), first->image.get());
    std::set<FramePool::Buffer*> seen;
    for (int i = 0; i < 20; ++i) {
        FramePool::Buffer* b = pool.acquire();
        ASSERT_NE(b, first);
        seen.insert(b);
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

} // namespace
