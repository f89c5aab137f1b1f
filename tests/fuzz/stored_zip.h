#pragma once
// A zip archive of stored (not compressed) parts, made in memory: the workbook targets put the XML parts that
// the fuzzer mutates into one, so that the mutations reach the XML rather than break the compression.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <zlib.h>

namespace jov::fuzz {

inline std::string storedZip(const std::vector<std::pair<std::string, std::string_view>>& parts) {
    auto u16 = [](std::string& s, std::uint32_t v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    std::string out, central;
    for (const auto& [name, data] : parts) {
        const std::uint32_t crc = std::uint32_t(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const std::uint32_t offset = std::uint32_t(out.size());
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0);
        u16(out, 0); // stored
        u16(out, 0);
        u16(out, 0x21);
        u32(out, crc);
        u32(out, std::uint32_t(data.size()));
        u32(out, std::uint32_t(data.size()));
        u16(out, std::uint32_t(name.size()));
        u16(out, 0);
        out += name;
        out += data;
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0x21);
        u32(central, crc);
        u32(central, std::uint32_t(data.size()));
        u32(central, std::uint32_t(data.size()));
        u16(central, std::uint32_t(name.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        u32(central, offset);
        central += name;
    }
    const std::uint32_t centralAt = std::uint32_t(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, std::uint32_t(parts.size()));
    u16(out, std::uint32_t(parts.size()));
    u32(out, std::uint32_t(central.size()));
    u32(out, centralAt);
    u16(out, 0);
    return out;
}

// The input's pieces between NUL bytes: the first, second ... part of a workbook.
inline std::vector<std::string_view> pieces(std::string_view bytes, std::size_t most) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < most) {
        const std::size_t nul = bytes.find('\0');
        if (nul == std::string_view::npos)
            break;
        out.push_back(bytes.substr(0, nul));
        bytes.remove_prefix(nul + 1);
    }
    out.push_back(bytes);
    return out;
}

// Reads every line of a sheet as the conversion does, and some cells beyond.
template <class Sheet> std::size_t readAll(const Sheet& s, std::size_t (*line)(const Sheet&, std::uint32_t)) {
    std::size_t total = 0;
    if (!s.hasRows())
        return 0;
    for (std::uint32_t r = 0; r <= s.lastRow(); ++r) {
        if (!s.rowHasCells(r))
            continue;
        total += line(s, r);
        total += s.cellText(r, 255).size() + s.cellText(r, 16383).size();
    }
    return total;
}

} // namespace jov::fuzz
