#pragma once
// Large blocks that a dataset's rows are carved from; everything goes at once. Reading many rows
// then costs a few allocations, and the rows lie close together.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace jov {

class Arena {
public:
    Arena() = default;
    // The blocks go with the move, so that what was carved from them stays where it is.
    Arena(Arena&& other) noexcept;
    Arena& operator=(Arena&& other) noexcept;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    char* allocate(std::size_t n);
    void clear();
    // Bytes of the blocks held.
    std::size_t bytes() const { return bytes_; }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t bytes_ = 0;
};

} // namespace jov
