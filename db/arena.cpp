/*
 * Hands out raw bytes from the front of heap blocks that stay put as more are added, so pointers
 * hold until clear, destruction or assignment over the arena frees everything together.
 */
#include "db/arena.h"

namespace jov {

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

} // namespace

// The source's cursor is reset too, or its next allocate would write into a block the new arena
// owns.
Arena::Arena(Arena&& other) noexcept
    : blocks_(std::move(other.blocks_)), next_(std::exchange(other.next_, nullptr)),
      left_(std::exchange(other.left_, 0)), bytes_(std::exchange(other.bytes_, 0)) {
    other.blocks_.clear();
}

Arena& Arena::operator=(Arena&& other) noexcept {
    // Without this test a self-move would free its own blocks.
    if (this != &other) {
        blocks_ = std::move(other.blocks_);
        other.blocks_.clear();
        next_ = std::exchange(other.next_, nullptr);
        left_ = std::exchange(other.left_, 0);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

char* Arena::allocate(std::size_t n) {
    if (n > kBlockSize / 4) {
        // A large row gets a block of its own, so the current block goes on being filled.
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(n));
        bytes_ += n;
        return blocks_.back().get();
    }
    // The old block's tail is given up, at most 65,535 bytes, since n is at most 65,536 here and
    // exceeds left_.
    if (n > left_) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        bytes_ += kBlockSize;
        next_ = blocks_.back().get();
        left_ = kBlockSize;
    }
    char* p = next_;
    next_ += n;
    left_ -= n;
    return p;
}

void Arena::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    next_ = nullptr;
    left_ = 0;
    bytes_ = 0;
}

} // namespace jov
