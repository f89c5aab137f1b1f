#pragma once
// Large blocks that a dataset's rows are carved from; everything goes at once. Reading many rows
// then costs a few allocations, and the rows lie close together.

#include <cstddef>
#include <memory>
#include <vector>

namespace jov {

class Arena {
public:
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
