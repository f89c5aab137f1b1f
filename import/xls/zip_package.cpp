#include "import/xls/zip_package.h"

#include <memory>
#include <zip.h>

#include "import/xls/cfb.h"

namespace jov {

namespace {

using xls::damaged;
using xls::Fault;

// No part of an index workbook comes near these: the sheet of 50,000 rows inflates to some 20 MB.
constexpr std::uint64_t maxPartBytes = std::uint64_t(512) << 20;
constexpr std::uint64_t maxTotalBytes = std::uint64_t(512) << 20;
// Workbook parts shrink to a tenth or a twentieth; a part that grows more than a hundredfold past its first
// megabyte is a bomb.
constexpr std::uint64_t maxRatio = 100;
constexpr std::uint64_t ratioGrace = std::uint64_t(1) << 20;

std::string sizeText(std::uint64_t n) {
    if (n < (std::uint64_t(10) << 20))
        return std::to_string((n + 1023) >> 10) + " KB";
    return std::to_string((n + (1 << 20) - 1) >> 20) + " MB";
}

bool climbsOut(std::string_view name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
        return true;
    std::size_t start = 0;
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
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        damaged("its zip archive cannot be opened");
    }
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
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw Fault(Fault::Kind::Encrypted, "");
    const std::uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    const std::uint64_t cap = std::min(maxPartBytes, std::max(ratioGrace, packed * maxRatio));
    if ((st.valid & ZIP_STAT_SIZE) && st.size > cap)
        throw Fault(Fault::Kind::Unsafe, "its part \"" + name + "\" would expand from " + sizeText(packed) + " to " +
                                             sizeText(st.size) + ", which no workbook needs");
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
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0)
            damaged("its part \"" + name + "\" is damaged");
        if (got == 0)
            break;
        done += std::uint64_t(got);
        inflated_ += std::uint64_t(got);
        // The sizes the archive declares are not trusted: what is inflated is counted.
        if (done > cap || inflated_ > maxTotalBytes)
            throw Fault(Fault::Kind::Unsafe, "its part \"" + name + "\" expands from " + sizeText(packed) +
                                                 " to more than " + sizeText(done) + ", which no workbook needs");
        consume(std::string_view(buffer, std::size_t(got)));
    }
}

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
    if (zip_stat(archive_, name.c_str(), ZIP_FL_ENC_RAW, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        (st.valid & ZIP_STAT_COMP_SIZE))
        out.reserve(std::size_t(std::min({st.size, st.comp_size * 64 + (1 << 20), maxPartBytes})));
    read(name, [&](std::string_view piece) { out.append(piece); });
    return out;
}

std::string ZipPackage::readSmall(const std::string& name, std::size_t maxBytes) {
    std::string out;
    read(name, [&](std::string_view piece) {
        if (out.size() + piece.size() > maxBytes)
            damaged("its part \"" + name + "\" is too long");
        out.append(piece);
    });
    return out;
}

} // namespace jov
