/*
 * Opens a zip archive held in memory and hands out its parts as inflated bytes. The constructor
 * opens it and looks through the names; find turns a name into the archive's own spelling, which
 * read then needs exactly. read works out a cap for the part, then sends deflated parts through
 * inflate and the others through libzip, both adding to the running total inflated_. readWhole and
 * readSmall call read with a consumer that gathers the pieces into one string.
 */
#include "import/xls/zip_package.h"

#include <isa-l/igzip_lib.h>
#include <memory>
#include <string>
#include <vector>
#include <zip.h>

#include "import/xls/cfb.h"

namespace jov {

namespace {

using xls::damaged;
using xls::Fault;

// No part of an index workbook comes near these: the sheet of 50,000 rows inflates to some 20 MB.
constexpr std::uint64_t maxPartBytes = std::uint64_t(512) << 20;
// Counted over the life of one package, so a part that is read twice counts twice.
constexpr std::uint64_t maxTotalBytes = std::uint64_t(512) << 20;
// Workbook parts shrink to a tenth or a twentieth; a part that grows more than a hundredfold past its first
// megabyte is a bomb.
constexpr std::uint64_t maxRatio = 100;
// Small, repetitive parts can shrink more than a hundredfold, so the ratio does not bind below
// this size: 2 KB packed would allow only 200 KB, but gets 1 MB.
constexpr std::uint64_t ratioGrace = std::uint64_t(1) << 20;

// Both units round up, so a single byte reads as "1 KB". The switch comes at 10 MB: one byte less
// still gives "10240 KB".
std::string sizeText(std::uint64_t n) {
    if (n < (std::uint64_t(10) << 20))
        return std::to_string((n + 1023) >> 10) + " KB";
    return std::to_string((n + (1 << 20) - 1) >> 20) + " MB";
}

// Compares whole path segments, with either slash as the separator: "a/../b" is caught, while
// "a..b" passes.
bool climbsOut(std::string_view name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
        return true;
    std::size_t start = 0;
    // Runs one past the last character, so that the final segment, which no slash ends, is tested
    // too: without it "a/.." would pass.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (name.substr(start, i - start) == "..")
                return true;
            start = i + 1;
        }
    }
    return false;
}

struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

} // namespace

ZipPackage::ZipPackage(std::string_view bytes) : bytes_(bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads it in place and does not free it, so
    // the bytes must outlive this package.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        damaged("its zip archive cannot be opened");
    }
    // On success the archive takes over the source; on failure it still belongs to us and is freed
    // below.
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive_) {
        zip_source_free(source);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_SEEK || code == ZIP_ER_READ ||
            code == ZIP_ER_EOF)
            damaged("it is not a whole zip archive");
        damaged("its zip archive cannot be opened");
    }
    zip_error_fini(&error);
    const zip_int64_t n = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (name && climbsOut(name)) {
            // Copied first, because the name belongs to the archive and goes with it. A
            // constructor that throws runs no destructor, so the archive has to be discarded here.
            const std::string kept = name;
            zip_discard(archive_);
            archive_ = nullptr;
            throw Fault(Fault::Kind::Unsafe,
                        "its zip archive holds a file named \"" + kept + "\", which would lie outside the archive");
        }
    }
}

ZipPackage::~ZipPackage() {
    if (archive_)
        zip_discard(archive_);
}

std::optional<std::string> ZipPackage::find(std::string_view name) const {
    const std::string n(name);
    // Only this lookup ignores case. The result is the stored spelling, because read and the size
    // lookups match case exactly.
    const zip_int64_t i = zip_name_locate(archive_, n.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
    if (i < 0)
        return std::nullopt;
    return std::string(zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_RAW));
}

void ZipPackage::read(const std::string& name, const std::function<void(std::string_view)>& consume) {
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0)
        damaged("it has no part \"" + name + "\"");
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &st) != 0)
        damaged("its part \"" + name + "\" cannot be read");
    // Tested before the sizes, so that an encrypted part is reported as encrypted and not as too
    // large.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw Fault(Fault::Kind::Encrypted, "");
    const std::uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    // With 200 KB packed the cap is 100 times that, 20,480,000 bytes; with 10 MB packed the
    // product passes 512 MB, so maxPartBytes holds. An unknown packed size counts as 0 and leaves
    // the 1 MB of grace.
    const std::uint64_t cap = std::min(maxPartBytes, std::max(ratioGrace, packed * maxRatio));
    // A declared size over the cap ends the reading before anything is unpacked; a size declared
    // too low is met by the counting further on.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > cap)
        throw Fault(Fault::Kind::Unsafe, "its part \"" + name + "\" would expand from " + sizeText(packed) + " to " +
                                             sizeText(st.size) + ", which no workbook needs");
    // inflate relies on all three fields. The test of comp_size against the archive's own length
    // also bounds the buffer that inflate allocates from it.
    const zip_uint64_t deflated = ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
    if ((st.valid & deflated) == deflated && st.comp_method == ZIP_CM_DEFLATE && st.comp_size <= bytes_.size()) {
        inflate(zip_uint64_t(index), st.comp_size, st.crc, name, cap, consume);
        return;
    }
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_, zip_uint64_t(index), 0));
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(archive_));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
            throw Fault(Fault::Kind::Encrypted, "");
        if (code == ZIP_ER_COMPNOTSUPP)
            damaged("its part \"" + name + "\" is packed in a way this program cannot unpack");
        damaged("its part \"" + name + "\" cannot be read");
    }
    char buffer[1 << 16];
    std::uint64_t done = 0;
    for (;;) {
        // Returns 0 at the end of the part and a negative number on failure, which includes a
        // checksum that does not match.
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0)
            damaged("its part \"" + name + "\" is damaged");
        if (got == 0)
            break;
        // Counted before consume is called, so the piece that crosses a cap is not handed on.
        done += std::uint64_t(got);
        inflated_ += std::uint64_t(got);
        // The sizes the archive declares are not trusted: what is inflated is counted.
        if (done > cap || inflated_ > maxTotalBytes)
            throw Fault(Fault::Kind::Unsafe, "its part \"" + name + "\" expands from " + sizeText(packed) +
                                                 " to more than " + sizeText(done) + ", which no workbook needs");
        consume(std::string_view(buffer, std::size_t(got)));
    }
}

// A deflated part is inflated with ISA-L, several times faster than zlib, from its compressed bytes as libzip
// gives them; its checksum is checked at the end, as libzip checks it.
void ZipPackage::inflate(std::uint64_t index, std::uint64_t packed, std::uint32_t crc, const std::string& name,
                         std::uint64_t cap, const std::function<void(std::string_view)>& consume) {
    // ZIP_FL_COMPRESSED makes libzip hand over the bytes as stored, without inflating them or
    // checking their checksum.
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_, index, ZIP_FL_COMPRESSED));
    if (!file)
        damaged("its part \"" + name + "\" cannot be read");
    std::string in(std::size_t(packed), '\0');
    if (zip_fread(file.get(), in.data(), in.size()) != zip_int64_t(in.size()))
        damaged("its part \"" + name + "\" is damaged");
    const auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    // The part is bare deflate data with no gzip header or trailer; this mode still computes the
    // gzip CRC-32, the same checksum that zip records.
    state->crc_flag = ISAL_GZIP_NO_HDR;
    state->next_in = reinterpret_cast<std::uint8_t*>(in.data());
    // avail_in has 32 bits, so input longer than that is fed in slices; fed is the offset where
    // the next slice starts.
    state->avail_in = std::uint32_t(std::min<std::uint64_t>(in.size(), UINT32_MAX));
    std::size_t fed = state->avail_in;
    std::vector<char> out(std::size_t(1) << 16);
    std::uint64_t done = 0;
    while (state->block_state != ISAL_BLOCK_FINISH) {
        if (state->avail_in == 0 && fed < in.size()) {
            state->next_in = reinterpret_cast<std::uint8_t*>(in.data() + fed);
            state->avail_in = std::uint32_t(std::min<std::uint64_t>(in.size() - fed, UINT32_MAX));
            fed += state->avail_in;
        }
        // The same 64 KB buffer is filled afresh each round, so a piece is valid only during the
        // call to consume.
        state->next_out = reinterpret_cast<std::uint8_t*>(out.data());
        state->avail_out = std::uint32_t(out.size());
        const std::uint32_t before = state->avail_in;
        const int status = isal_inflate(state.get());
        const std::size_t got = out.size() - state->avail_out;
        // A stream that stops short of its last block, or goes no further, is as damaged as a wrong one.
        if (status != ISAL_DECOMP_OK ||
            (got == 0 && state->avail_in == before && state->block_state != ISAL_BLOCK_FINISH))
            damaged("its part \"" + name + "\" is damaged");
        done += got;
        inflated_ += got;
        if (done > cap || inflated_ > maxTotalBytes)
            throw Fault(Fault::Kind::Unsafe, "its part \"" + name + "\" expands from " + sizeText(packed) +
                                                 " to more than " + sizeText(done) + ", which no workbook needs");
        if (got > 0)
            consume(std::string_view(out.data(), got));
    }
    // Known only once every piece has been consumed, so a consumer must not treat what it got as
    // final until read returns.
    if (state->crc != crc)
        damaged("its part \"" + name + "\" is damaged");
}

// Gives 0 for a missing part too, and matches the name with its case.
std::uint64_t ZipPackage::declaredSize(const std::string& name) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive_, name.c_str(), ZIP_FL_ENC_RAW, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        return st.size;
    return 0;
}

std::string ZipPackage::readWhole(const std::string& name) {
    std::string out;
    // Room for what the archive says the part holds, as far as its compressed size makes that likely; the
    // reading itself trusts no size.
    zip_stat_t st;
    zip_stat_init(&st);
    // The smallest of three bounds: a part of 1 MB packed reserves at most 65 MB, whatever size it
    // declares. Without both sizes the string simply grows as pieces arrive.
    if (zip_stat(archive_, name.c_str(), ZIP_FL_ENC_RAW, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        (st.valid & ZIP_STAT_COMP_SIZE))
        out.reserve(std::size_t(std::min({st.size, st.comp_size * 64 + (1 << 20), maxPartBytes})));
    read(name, [&](std::string_view piece) { out.append(piece); });
    return out;
}

std::string ZipPackage::readSmall(const std::string& name, std::size_t maxBytes) {
    std::string out;
    read(name, [&](std::string_view piece) {
        // Tested before appending, so the string does not grow past maxBytes. The throw passes out
        // through read, which ends the inflating there.
        if (out.size() + piece.size() > maxBytes)
            damaged("its part \"" + name + "\" is too long");
        out.append(piece);
    });
    return out;
}

} // namespace jov
