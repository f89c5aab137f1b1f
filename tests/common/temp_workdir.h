#pragma once
// A temporary folder that becomes the working directory for the lifetime of the object,
// and is removed afterwards. The program reads its files from the working directory.

#include <filesystem>
#include <string>
#include <vector>

namespace jov::test {

class TempWorkdir {
public:
    TempWorkdir();
    ~TempWorkdir();
    TempWorkdir(const TempWorkdir&) = delete;
    TempWorkdir& operator=(const TempWorkdir&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path file(const std::string& name) const { return dir_ / name; }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// The whole content of a file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);
// The lines of a file the program writes with CR LF endings; a last line without CR LF is
// returned too.
std::vector<std::string> crlfLines(const std::string& bytes);

} // namespace jov::test
