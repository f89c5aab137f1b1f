#pragma once
// A zip archive in memory (the container of .xlsx and .ods files), read with libzip. Its parts are inflated
// in pieces and never trusted for their declared sizes: a part that inflates beyond a cap, or far beyond its
// compressed size, stops the reading. Names with ".." or a leading "/" are refused when the archive is opened.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace jov {

class ZipPackage {
public:
    // Throws xls::Fault: Damaged for a damaged or truncated archive, Unsafe for a hostile one.
    explicit ZipPackage(std::string_view bytes);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // The part's name as the archive spells it, found without regard to case; nothing when there is none.
    std::optional<std::string> find(std::string_view name) const;
    // Feeds the part's inflated bytes to consume in pieces. Throws xls::Fault.
    void read(const std::string& name, const std::function<void(std::string_view)>& consume);
    // The whole part, when it inflates to at most maxBytes; longer parts throw Damaged.
    std::string readSmall(const std::string& name, std::size_t maxBytes);
    // The size the archive declares for the part, 0 when it declares none: a hint, never a limit.
    std::uint64_t declaredSize(const std::string& name) const;
    // The whole part, within the caps of read.
    std::string readWhole(const std::string& name);
    // The archive's bytes, from which another package can be opened to read a part on another thread.
    std::string_view bytes() const { return bytes_; }

private:
    void inflate(std::uint64_t index, std::uint64_t packed, std::uint32_t crc, const std::string& name,
                 std::uint64_t cap, const std::function<void(std::string_view)>& consume);
    std::string_view bytes_;
    zip* archive_ = nullptr;
    std::uint64_t inflated_ = 0; // bytes inflated from every part so far
};

} // namespace jov
