#pragma once
// The compound-document container of an .xls file: a little FAT file system of 512- or 4096-byte
// sectors holding named streams. Only what a workbook needs is read: the directory and one stream,
// sector by sector on demand, so a big workbook is never held in memory twice.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace jov::xls {

// Why a file could not be read; the workbook layer turns it into a user-facing error with the file's name.
class Fault : public std::runtime_error {
public:
    enum class Kind { NotWorkbook, Damaged, Encrypted, OldFormat, Unsafe };
    Fault(Kind kind, const std::string& detail) : std::runtime_error(detail), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

[[noreturn]] void damaged(const std::string& detail);

// Random-access bytes: a file or a block of memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly n bytes at offset; a read past the end is a truncated file.
    virtual void read(std::uint64_t offset, void* dst, std::size_t n) = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    void read(std::uint64_t offset, void* dst, std::size_t n) override;

private:
    std::string_view bytes_;
};

class FileSource : public ByteSource {
public:
    // Throws std::runtime_error with the reason when the file cannot be opened.
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    std::uint64_t size() const override { return size_; }
    void read(std::uint64_t offset, void* dst, std::size_t n) override;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// A stream of the container, read sequentially with seeks.
class StreamReader {
public:
    virtual ~StreamReader() = default;
    std::uint64_t size() const { return size_; }
    std::uint64_t tell() const { return pos_; }
    void seek(std::uint64_t pos) { pos_ = pos < size_ ? pos : size_; }
    // Reads up to n bytes; fewer only at the end of the stream.
    virtual std::size_t read(void* dst, std::size_t n) = 0;

protected:
    std::uint64_t size_ = 0;
    std::uint64_t pos_ = 0;
};

class CompoundFile {
public:
    // Reads the header, the allocation table and the directory. Throws Fault.
    explicit CompoundFile(ByteSource& source);

    // The stream of that name (compared without case) directly under the root storage.
    std::unique_ptr<StreamReader> openStream(std::u16string_view name);
    bool hasStream(std::u16string_view name) const { return findEntry(name).has_value(); }

private:
    struct Entry {
        std::u16string name;
        std::uint8_t type = 0;
        std::uint32_t left = 0, right = 0, child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };
    std::optional<std::size_t> findEntry(std::u16string_view name) const;
    // The sectors holding `bytes` bytes from `start`; without a size, every sector up to the chain's end mark.
    std::vector<std::uint32_t> chain(std::uint32_t start, std::optional<std::uint64_t> bytes, std::uint32_t shift,
                                     const std::vector<std::uint32_t>& table, std::uint64_t limit) const;
    std::uint64_t sectorOffset(std::uint32_t id) const { return (std::uint64_t(id) + 1) << shift_; }

    ByteSource& source_;
    std::uint32_t shift_ = 9;
    // Streams shorter than this live in the mini stream; the format fixes it at 4096.
    static constexpr std::uint32_t miniCutoff_ = 4096;
    std::uint64_t sectorCount_ = 0;
    std::uint32_t firstMiniFat_ = 0;
    std::uint32_t miniFatSectors_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<Entry> entries_;
};

} // namespace jov::xls
