#include "db/arena.h"

namespace jov {

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

} // namespace

char* Arena::allocate(std::size_t n) {
    if (n > kBlockSize / 4) {
        // A large row gets a block of its own, so the current block goes on being filled.
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(n));
        bytes_ += n;
        return blocks_.back().get();
    }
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
