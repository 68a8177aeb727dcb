/*
 * Keeps pixel blocks for reuse by later QImages. Take hands out a QImage over a spare block of
 * exactly the needed byte count, or over a new zeroed block, and registers ReturnBlock as its
 * cleanup. When the last copy goes, ReturnBlock puts the block back on the spare list or frees it.
 * The lock, the list and the counts live in a State that the pool and every outstanding block hold
 * through shared_ptrs. That lets the pool go before its pictures.
 */
#include "disc/picturepool.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace framelift {

struct PicturePool::State {
    std::mutex mutex;
    int spareCap = kDefaultSpare;
    bool closed = false; // the pool is gone: blocks that come back are freed
    // Counts handed-out and spare blocks, while made only grows.
    int blocks = 0;
    quint64 made = 0;
    struct Block {
        std::shared_ptr<State> home;
        uchar* pixels = nullptr;
        size_t bytes = 0;
    };
    // The newest spare is at the back, where Take starts its search.
    std::vector<Block*> free; // oldest first

    static void Free(Block* b)
    {
        std::free(b->pixels);
        delete b;
    }
};

void PicturePool::ReturnBlock(void* info)
{
    auto* block = static_cast<State::Block*>(info);
    // The pool's state outlives this call even when the pool is gone.
    const std::shared_ptr<State> home = std::move(block->home);
    // The lock is declared after home, so it is released before home can drop what may be the last
    // reference to the state.
    std::unique_lock lock(home->mutex);
    if (home->closed || home->spareCap <= 0) {
        --home->blocks;
        lock.unlock();
        State::Free(block);
        return;
    }
    // With spareCap 6 and six spares, the oldest is freed and this block joins at the back, so the
    // count stays at six.
    if (int(home->free.size()) >= home->spareCap) {
        // The oldest spare goes: the sizes asked for lately stay.
        State::Block* oldest = home->free.front();
        home->free.erase(home->free.begin());
        --home->blocks;
        State::Free(oldest);
    }
    // Giving the shared_ptr back means a spare block also keeps the state alive.
    block->home = home;
    home->free.push_back(block);
}

PicturePool::PicturePool(int spare)
    : state_(std::make_shared<State>())
{
    state_->spareCap = spare;
}

PicturePool::~PicturePool()
{
    std::vector<State::Block*> spare;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        spare.swap(state_->free);
        // Handed-out blocks stay counted until they come back and are freed because closed is set.
        state_->blocks -= int(spare.size());
    }
    // Each spare block holds the state: freed outside the lock.
    for (State::Block* b : spare)
        State::Free(b);
}

QImage PicturePool::Take(QSize size, QImage::Format format, int bytesPerLine, int lines)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // A line is rounded up to whole 32-bit words: 721 pixels at 24 bits give 2163 bytes, which
    // become 2164.
    const int packed = (size.width() * depth + 31) / 32 * 4;
    const int stride = std::max(bytesPerLine, packed);
    // A smaller bytesPerLine or lines is raised to the packed width or the height. Blocks are
    // matched on this byte count alone, so different shapes of equal size share blocks.
    const size_t bytes = size_t(stride) * size_t(std::max(lines, size.height()));

    State::Block* block = nullptr;
    {
        std::lock_guard lock(state_->mutex);
        auto& free = state_->free;
        for (auto it = free.rbegin(); it != free.rend(); ++it) {
            if ((*it)->bytes == bytes) {
                block = *it;
                free.erase(std::next(it).base());
                break;
            }
        }
        // The counts are raised under the lock before allocating, and they are lowered again if
        // calloc fails.
        if (!block) {
            ++state_->blocks;
            ++state_->made;
        }
    }
    if (!block) {
        block = new State::Block;
        block->pixels = static_cast<uchar*>(std::calloc(bytes, 1));
        block->bytes = bytes;
        block->home = state_;
        if (!block->pixels) {
            {
                std::lock_guard lock(state_->mutex);
                --state_->blocks;
            }
            delete block;
            return {};
        }
    }
    // The QImage does not own the memory. ReturnBlock runs with this block when its last copy is
    // gone.
    return QImage(block->pixels, size.width(), size.height(), stride, format, &ReturnBlock, block);
}

int PicturePool::blocks() const
{
    std::lock_guard lock(state_->mutex);
    return state_->blocks;
}

int PicturePool::spare() const
{
    std::lock_guard lock(state_->mutex);
    return int(state_->free.size());
}

quint64 PicturePool::made() const
{
    std::lock_guard lock(state_->mutex);
    return state_->made;
}

void PicturePool::Trim()
{
    std::vector<State::Block*> spare;
    {
        std::lock_guard lock(state_->mutex);
        spare.swap(state_->free);
        state_->blocks -= int(spare.size());
    }
    for (State::Block* b : spare)
        State::Free(b);
}

PicturePool& PicturePool::Shared()
{
    static PicturePool pool;
    return pool;
}

} // namespace framelift
