/*
 * Reads the sector-based container that old binary Office files are wrapped in and hands out its
 * named streams. A ByteSource, over memory or a file, gives bytes by offset and throws when a read
 * would pass its end. CompoundFile's constructor uses it to check the header, then loads the
 * allocation table and, through that table, the directory. openStream looks a name up there,
 * follows the stream's sectors and returns a reader over them or over a copied buffer.
 * Sector-backed readers keep a reference to the source, so the source must outlive them.
 */
#include "import/xls/cfb.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jov::xls {

namespace {

// chain() ends on this marker when no length is known; where a length is known, either marker met
// too soon means a truncated stream.
constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
constexpr std::uint32_t freeSector = 0xFFFFFFFF;

// Built byte by byte, so neither host byte order nor alignment matters: bytes 34 12 give 0x1234.
std::uint16_t u16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t u32(const unsigned char* p) {
    // Widened before the shift, because a 16-bit value promotes to int and could overflow it.
    return std::uint32_t(u16(p)) | (std::uint32_t(u16(p + 2)) << 16);
}
std::uint64_t u64(const unsigned char* p) {
    return std::uint64_t(u32(p)) | (std::uint64_t(u32(p + 4)) << 32);
}

// The compound file's names are UTF-16 and the reader uses nothing of db/: this is the same fold of
// a to z as db/dataset.h's asciiUpper, over UTF-16 units, never the locale's.
char16_t foldCase(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return foldCase(x) == foldCase(y); });
}

// Maps stream positions to file offsets through the chain. With 512-byte sectors and a chain 3, 7,
// 8, 9, position 1000 is index 1, byte 488 of sector 7, at file offset (7 + 1) * 512 + 488 = 4584.
class SectorStream : public StreamReader {
public:
    SectorStream(ByteSource& source, std::vector<std::uint32_t> chain, std::uint32_t shift, std::uint64_t size)
        : source_(source), chain_(std::move(chain)), shift_(shift) {
        // Every byte the directory promises must lie in a listed sector; reading then never leaves the chain.
        if (size > 0 && ((size - 1) >> shift_) >= chain_.size())
            damaged("a stream is larger than its sectors");
        size_ = size;
    }

    // Returns fewer than n bytes, down to 0, once the stream's end is reached; a short count is
    // not an error here, so callers compare it.
    std::size_t read(void* dst, std::size_t n) override {
        auto* out = static_cast<unsigned char*>(dst);
        std::size_t done = 0;
        const std::uint64_t sectorSize = std::uint64_t(1) << shift_;
        while (done < n && pos_ < size_) {
            const std::uint64_t want = std::min<std::uint64_t>(n - done, size_ - pos_);
            const std::uint64_t idx = pos_ >> shift_;
            if (idx >= chain_.size())
                damaged("a stream is larger than its sectors");
            const std::uint64_t within = pos_ & (sectorSize - 1);
            // Sectors that follow one another in the file are read in one go.
            std::uint64_t run = sectorSize - within;
            // From position 1000 in that chain, with 1000 bytes wanted, run grows from 24 to 536
            // to 1048 and one read serves all three sectors.
            for (std::size_t j = idx; run < want && j + 1 < chain_.size() && chain_[j + 1] == chain_[j] + 1; ++j)
                run += sectorSize;
            const std::size_t len = std::size_t(std::min(want, run));
            // The header fills the space of one sector, so sector 0 starts one sector into the
            // file; hence the + 1, done in 64 bits.
            source_.read(((std::uint64_t(chain_[idx]) + 1) << shift_) + within, out + done, len);
            done += len;
            pos_ += len;
        }
        return done;
    }

private:
    ByteSource& source_;
    std::vector<std::uint32_t> chain_;
    std::uint32_t shift_;
};

class BufferStream : public StreamReader {
public:
    // The size comes from the member, since the parameter has already been moved from.
    explicit BufferStream(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) { size_ = bytes_.size(); }
    std::size_t read(void* dst, std::size_t n) override {
        const std::size_t len = std::size_t(std::min<std::uint64_t>(n, size_ - pos_));
        std::memcpy(dst, bytes_.data() + pos_, len);
        pos_ += len;
        return len;
    }

private:
    std::vector<unsigned char> bytes_;
};

} // namespace

// Never returns. Callers rely on that: the code after a failed check goes on to use the value just
// checked.
void damaged(const std::string& detail) {
    throw Fault(Fault::Kind::Damaged, detail);
}

void MemorySource::read(std::uint64_t offset, void* dst, std::size_t n) {
    // Compared in two steps because offset + n could wrap round; the first test keeps the
    // subtraction from going below zero. A read that ends exactly at the end passes.
    if (offset > bytes_.size() || n > bytes_.size() - offset)
        damaged("the file ends early");
    std::memcpy(dst, bytes_.data() + offset, n);
}

FileSource::FileSource(const std::string& path) {
    // Not blocking, so that a pipe or a device chosen by mistake is refused instead of waited on.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        throw std::runtime_error(std::strerror(errno));
    // Zeroed so that st_mode still reads 0 after a failed fstat, which is how the message below
    // tells that failure from a file of the wrong kind.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Saved before close, which may change errno. The close is needed here because the
        // destructor does not run when the constructor throws.
        const int err = errno;
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd_);
        throw std::runtime_error(folder ? std::strerror(EISDIR) : st.st_mode ? "it is not a file" : std::strerror(err));
    }
    size_ = std::uint64_t(st.st_size);
}

FileSource::~FileSource() {
    ::close(fd_);
}

void FileSource::read(std::uint64_t offset, void* dst, std::size_t n) {
    if (offset > size_ || n > size_ - offset)
        damaged("the file ends early");
    auto* out = static_cast<char*>(dst);
    while (n > 0) {
        // pread may deliver less than asked, so the loop goes on from where it stopped; 0 bytes
        // means the file has shrunk since its size was taken.
        const ssize_t got = ::pread(fd_, out, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Fault(Fault::Kind::Damaged, std::string("it cannot be read: ") + std::strerror(errno));
        if (got == 0)
            damaged("the file ends early");
        out += got;
        n -= std::size_t(got);
        offset += std::uint64_t(got);
    }
}

CompoundFile::CompoundFile(ByteSource& source) : source_(source) {
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    unsigned char h[512];
    // Until the signature has matched, the fault is NotWorkbook; after it, a file shorter than the
    // 512-byte header counts as damaged.
    if (source.size() < 8)
        throw Fault(Fault::Kind::NotWorkbook, "too short");
    source.read(0, h, 8);
    if (std::memcmp(h, signature, 8) != 0)
        throw Fault(Fault::Kind::NotWorkbook, "no compound-document signature");
    source.read(0, h, sizeof h);
    const std::uint16_t major = u16(h + 26);
    shift_ = u16(h + 30);
    // Accepts little-endian files of version 3 or 4 with 512- or 4096-byte sectors and 64-byte
    // small sectors. openStream's fixed 6 and 64 depend on the last test.
    if (u16(h + 28) != 0xFFFE || (major != 3 && major != 4) || (shift_ != 9 && shift_ != 12) || u16(h + 32) != 6)
        damaged("its container header is invalid");
    const std::uint64_t sectorSize = std::uint64_t(1) << shift_;
    // Counts sectors after the header, a partial last one included: 1537 bytes with 512-byte
    // sectors give 1536 / 512 = 3, the third holding one byte.
    sectorCount_ = source.size() <= sectorSize ? 0 : (source.size() - 1) / sectorSize;
    const std::uint32_t fatSectors = u32(h + 44);
    const std::uint32_t firstDir = u32(h + 48);
    firstMiniFat_ = u32(h + 60);
    miniFatSectors_ = u32(h + 64);
    std::uint32_t difat = u32(h + 68);
    const std::uint32_t difatSectors = u32(h + 72);
    // Bounds the counts by the file's own size before they set the size of a table or the length
    // of a loop.
    if (fatSectors > sectorCount_ || difatSectors > sectorCount_ || miniFatSectors_ > sectorCount_)
        damaged("its allocation table is larger than the file");

    std::vector<std::uint32_t> fatIds;
    // The header holds the first 109 ids, from byte 76 up to its very end at 512.
    for (int i = 0; i < 109 && fatIds.size() < fatSectors; ++i)
        fatIds.push_back(u32(h + 76 + 4 * i));
    const std::size_t perSector = std::size_t(sectorSize / 4);
    std::vector<unsigned char> sector(static_cast<std::size_t>(sectorSize));
    // Further ids come from linked sectors whose last word names the next one: 127 ids and a link
    // in 512 bytes. Counting the sectors ends the loop even if the links form a circle.
    for (std::uint32_t i = 0; i < difatSectors && fatIds.size() < fatSectors; ++i) {
        if (difat >= sectorCount_)
            damaged("its allocation table is incomplete");
        source.read(sectorOffset(difat), sector.data(), sector.size());
        for (std::size_t k = 0; k + 1 < perSector && fatIds.size() < fatSectors; ++k)
            fatIds.push_back(u32(sector.data() + 4 * k));
        difat = u32(sector.data() + 4 * (perSector - 1));
    }
    if (fatIds.size() < fatSectors)
        damaged("its allocation table is incomplete");
    // Entry n of the joined table names the sector that follows sector n, so the table's sectors
    // must be placed in the order of fatIds.
    fat_.resize(fatIds.size() * perSector);
    for (std::size_t i = 0; i < fatIds.size(); ++i) {
        if (fatIds[i] >= sectorCount_)
            damaged("its allocation table lies beyond the end of the file");
        source.read(sectorOffset(fatIds[i]), sector.data(), sector.size());
        for (std::size_t k = 0; k < perSector; ++k)
            fat_[i * perSector + k] = u32(sector.data() + 4 * k);
    }

    // The directory is read without a declared length, so its chain runs to the end marker.
    for (std::uint32_t id : chain(firstDir, std::nullopt, shift_, fat_, sectorCount_)) {
        source.read(sectorOffset(id), sector.data(), sector.size());
        for (std::size_t off = 0; off + 128 <= sector.size(); off += 128) {
            const unsigned char* d = sector.data() + off;
            Entry e;
            // The stored length is in bytes; capping it at 64 keeps the loop within the name
            // field's 32 units.
            const std::size_t chars = std::min<std::size_t>(u16(d + 64), 64) / 2;
            for (std::size_t c = 0; c < chars; ++c) {
                const char16_t ch = char16_t(u16(d + 2 * c));
                if (ch == 0)
                    break;
                e.name.push_back(ch);
            }
            e.type = d[66];
            e.left = u32(d + 68);
            e.right = u32(d + 72);
            e.child = u32(d + 76);
            e.start = u32(d + 116);
            e.size = major == 3 ? u32(d + 120) : u64(d + 120);
            // Entries of every type are kept, because left, right and child are indexes into this
            // list.
            entries_.push_back(std::move(e));
        }
    }
    if (entries_.empty() || entries_[0].type != 5)
        damaged("its directory has no root");
}

// Lists the sectors of a stream in order. With a byte count it takes exactly as many as needed,
// without looking at what follows the last; without one it goes on to the end marker, at most
// limit sectors. A count of 0 gives an empty list and start is not looked at.
std::vector<std::uint32_t> CompoundFile::chain(std::uint32_t start, std::optional<std::uint64_t> bytes,
                                               std::uint32_t shift, const std::vector<std::uint32_t>& table,
                                               std::uint64_t limit) const {
    std::vector<std::uint32_t> ids;
    // Rounded up without adding first: a declared size near 2^64 must not wrap round to a short chain.
    const std::uint64_t needed =
        bytes ? (*bytes >> shift) + ((*bytes & ((std::uint64_t(1) << shift) - 1)) != 0) : limit;
    if (needed > limit)
        damaged("a stream is larger than the file");
    // Sized to the smaller of table and limit, so the one range test below covers both the lookup
    // in table and the sector's place in the file.
    std::vector<bool> seen(std::size_t(std::min<std::uint64_t>(limit, table.size())));
    std::uint32_t id = start;
    while (ids.size() < needed) {
        if (id == endOfChain && !bytes)
            break;
        if (id >= seen.size())
            damaged(id == endOfChain || id == freeSector ? "a stream ends early" : "a stream lies beyond the file");
        if (seen[id])
            damaged("a stream's sectors run in a loop");
        seen[id] = true;
        ids.push_back(id);
        id = table[id];
    }
    return ids;
}

// Walks the sibling tree under the root without relying on its sort order. Ids out of range, which
// include the "no sibling" marker, are passed over, and seen stops circular links. It does not
// descend into storages, so only top-level names are found.
std::optional<std::size_t> CompoundFile::findEntry(std::u16string_view name) const {
    std::vector<bool> seen(entries_.size());
    std::vector<std::uint32_t> todo{entries_[0].child};
    while (!todo.empty()) {
        const std::uint32_t i = todo.back();
        todo.pop_back();
        if (i >= entries_.size() || seen[i])
            continue;
        seen[i] = true;
        const Entry& e = entries_[i];
        if ((e.type == 2 || e.type == 1) && sameName(e.name, name))
            return i;
        todo.push_back(e.left);
        todo.push_back(e.right);
    }
    return std::nullopt;
}

// Returns null when the name is absent or belongs to a storage; a damaged chain throws instead.
std::unique_ptr<StreamReader> CompoundFile::openStream(std::u16string_view name) {
    const auto found = findEntry(name);
    if (!found || entries_[*found].type != 2)
        return nullptr;
    const Entry& e = entries_[*found];
    if (e.size >= miniCutoff_)
        return std::make_unique<SectorStream>(source_, chain(e.start, e.size, shift_, fat_, sectorCount_), shift_,
                                              e.size);

    // A small stream lives in 64-byte sectors inside the root's own stream.
    const Entry& root = entries_[0];
    SectorStream container(source_, chain(root.start, root.size, shift_, fat_, sectorCount_), shift_, root.size);
    std::vector<std::uint32_t> miniFat;
    const std::uint64_t sectorSize = std::uint64_t(1) << shift_;
    std::vector<unsigned char> sector(static_cast<std::size_t>(sectorSize));
    // The length passed is whole sectors, so a chain shorter than the header's count throws.
    for (std::uint32_t id :
         chain(firstMiniFat_, std::uint64_t(miniFatSectors_) * sectorSize, shift_, fat_, sectorCount_)) {
        source_.read(sectorOffset(id), sector.data(), sector.size());
        for (std::size_t k = 0; k < sector.size() / 4; ++k)
            miniFat.push_back(u32(sector.data() + 4 * k));
    }
    // These ids number 64-byte pieces of container. The limit counts whole pieces only: a root of
    // 1000 bytes allows ids 0 to 14. It also bounds e.size before the buffer is allocated.
    const std::vector<std::uint32_t> ids = chain(e.start, e.size, 6, miniFat, root.size / 64);
    std::vector<unsigned char> bytes(std::size_t(e.size));
    std::size_t done = 0;
    for (std::uint32_t id : ids) {
        container.seek(std::uint64_t(id) * 64);
        // The last piece may be partial: 150 bytes are copied as 64, 64 and 22.
        const std::size_t len = std::min<std::size_t>(64, bytes.size() - done);
        if (container.read(bytes.data() + done, len) != len)
            damaged("a stream ends early");
        done += len;
    }
    return std::make_unique<BufferStream>(std::move(bytes));
}

} // namespace jov::xls
