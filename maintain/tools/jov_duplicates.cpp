// jov_duplicates FILE [authors|subjects]: prints the groups of spellings that may be one author
// (or one subject) of the index database FILE, as the duplicates window lists them, one
// tab-separated line a spelling: the group's number, its tier (1 one name, 2 surely one person,
// 3 perhaps one person; "?" for a name under the group that could be this person or another), the
// key, the name and its count of index lines. A tab, a line break or a backslash in a name is
// written \t, \n, \r or \\. The file is only read.

#include "maintain/duplicate_file.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s FILE [authors|subjects]\n"
                 "  prints the groups of authors (the default) or subjects of the index database FILE that may be\n"
                 "  one name, one line a spelling: group, tier, key, name, lines, separated by tabs\n",
                 self);
    return 2;
}

std::string escaped(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void printLine(std::size_t group, const std::string& tier, const jov::maintain::NameRow& row) {
    const std::string line = std::to_string(group) + "\t" + tier + "\t" + std::to_string(row.key) + "\t" +
                             escaped(row.name) + "\t" + std::to_string(row.lines) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::string_view(argv[1]).starts_with("--"))
        return usage(argv[0]);
    jov::maintain::NameKind kind = jov::maintain::NameKind::Authors;
    if (argc == 3) {
        const std::string_view which = argv[2];
        if (which == "subjects")
            kind = jov::maintain::NameKind::Subjects;
        else if (which != "authors")
            return usage(argv[0]);
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(argv[1], error)) {
        std::fprintf(stderr, "%s: there is no index database %s\n", argv[0], argv[1]);
        return 1;
    }
    try {
        const std::vector<jov::maintain::DuplicateGroup> groups = jov::maintain::listGroups(argv[1], kind);
        std::size_t number = 0;
        for (const jov::maintain::DuplicateGroup& g : groups) {
            ++number;
            for (const jov::maintain::NameRow& row : g.spellings)
                printLine(number, std::to_string(g.tier), row);
            for (const jov::maintain::NameRow& row : g.couldBe)
                printLine(number, "?", row);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write the groups\n", argv[0]);
        return 1;
    }
    return 0;
}
