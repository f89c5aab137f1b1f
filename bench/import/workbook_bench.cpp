// The same 50,000 rows saved as .xls, .xlsx, .ods and .csv (bench/import/make_big_workbook.py, with Debian's
// Python, xlwt and xlsxwriter), each read by our reader in a child process of its own: the time measured inside
// the child, the peak memory, and the ratios to our .xls reader (.xlsx and .ods within 1.5 times, .csv within
// half) and to FreeXL on the .xls; then each converted to the intermediate file, which must be the same bytes
// for every kind. Python's openpyxl in read-only mode reading the .xlsx is a reference figure, timed by
// bench/import/openpyxl_read.py outside this program. Usage: workbook_bench [Google Benchmark's flags] [ROWS].
// Each figure is the median of 5 repetitions.
#include "bench/common/yardstick.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <freexl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "import/xls/excel2csv.h"
#include "import/xls/workbook_kind.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    double seconds = 0;
    long peakKb = 0;
    unsigned long long checksum = 0;
};

fs::path folder;

std::string file(const char* kind) {
    return (folder / (std::string("rows.") + kind)).string();
}

// Every cell of columns A to I through the reader the file's content needs.
unsigned long long readCells(const std::string& path) {
    const std::unique_ptr<jov::CellSheet> s = jov::readFirstSheet(path);
    unsigned long long sum = 0;
    for (std::uint32_t r = 0; r <= s->lastRow(); ++r)
        for (std::uint32_t c = 0; c < 9; ++c)
            sum += s->cellText(r, c).size();
    return sum;
}

unsigned long long readFreexl(const std::string& path) {
    const void* h = nullptr;
    if (freexl_open(path.c_str(), &h) != FREEXL_OK)
        return 0;
    unsigned long long sum = 0;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(h, 0) == FREEXL_OK && freexl_worksheet_dimensions(h, &rows, &cols) == FREEXL_OK)
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    continue;
                if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT)
                    sum += std::char_traits<char>::length(v.value.text_value);
                else if (v.type == FREEXL_CELL_INT || v.type == FREEXL_CELL_DOUBLE)
                    sum += 1;
            }
    freexl_close(h);
    return sum;
}

// The conversion: the checksum is the intermediate file's bytes, summed with their places.
unsigned long long convert(const std::string& path) {
    const fs::path out = folder / ("out_" + fs::path(path).extension().string().substr(1) + ".csv");
    jov::excelToCsv(path, out);
    // Read in blocks: once a reader has started threads, each fgetc would take the stream's lock.
    unsigned long long sum = 0, i = 0;
    FILE* f = std::fopen(out.c_str(), "rb");
    std::vector<unsigned char> block(1 << 16);
    for (std::size_t n; f && (n = std::fread(block.data(), 1, block.size(), f)) > 0;)
        for (std::size_t k = 0; k < n; ++k, ++i)
            sum += (i % 251 + 1) * block[k];
    if (f)
        std::fclose(f);
    return sum;
}

// Runs one reading in a child process: its time from inside, its peak resident memory from the kernel.
Result measure(unsigned long long (*read)(const std::string&), const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(2);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Result r;
        const auto start = std::chrono::steady_clock::now();
        try {
            r.checksum = read ? read(path) : 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            _exit(4);
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (write(fds[1], &r, sizeof r) != ssize_t(sizeof r))
            _exit(3);
        _exit(0);
    }
    close(fds[1]);
    Result r;
    if (::read(fds[0], &r, sizeof r) != ssize_t(sizeof r))
        std::fprintf(stderr, "a measuring child failed\n");
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    r.peakKb = usage.ru_maxrss;
    return r;
}

long idlePeakKb = 0;

void readInChild(benchmark::State& state, unsigned long long (*read)(const std::string&), std::string path) {
    Result r;
    for (auto _ : state) {
        r = measure(read, path);
        state.SetIterationTime(r.seconds);
    }
    state.counters["peak_MB"] = double(r.peakKb) / 1024.0;
    state.counters["above_idle_MB"] = double(r.peakKb - idlePeakKb) / 1024.0;
    state.counters["checksum"] = double(r.checksum);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string rows = argc > 1 ? argv[1] : "50000";
    folder = fs::temp_directory_path() / ("workbook_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const char* kind : {"xls", "xlsx", "ods", "csv"}) {
        const std::string cmd = std::string("/usr/bin/python3 ") + JOV_SOURCE_DIR +
                                "/bench/import/make_big_workbook.py " + file(kind) + " " + rows;
        std::printf("generating %s ...\n", file(kind).c_str());
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "cannot generate the workbook (python3-xlwt, python3-xlsxwriter)\n");
            return 1;
        }
        std::printf("  %.1f MB\n", double(fs::file_size(file(kind))) / 1e6);
    }
    idlePeakKb = measure(nullptr, file("xls")).peakKb;
    std::printf("a process doing nothing: peak %.1f MB\n", double(idlePeakKb) / 1024.0);

    using Reader = unsigned long long (*)(const std::string&);
    const std::tuple<const char*, Reader, std::string> readings[] = {
        {"BM_Read_Xls", readCells, file("xls")},    {"BM_Read_Xls_FreeXL", readFreexl, file("xls")},
        {"BM_Read_Xlsx", readCells, file("xlsx")},  {"BM_Read_Ods", readCells, file("ods")},
        {"BM_Read_Csv", readCells, file("csv")},    {"BM_Convert_Xls", convert, file("xls")},
        {"BM_Convert_Xlsx", convert, file("xlsx")}, {"BM_Convert_Ods", convert, file("ods")},
        {"BM_Convert_Csv", convert, file("csv")},
    };
    for (const auto& [name, read, path] : readings)
        benchmark::RegisterBenchmark(name, readInChild, read, path)
            ->Iterations(1)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    jov::bench::runBenchmarks({{"BM_Read_Xlsx", "BM_Read_Xls", 1.5},
                               {"BM_Read_Ods", "BM_Read_Xls", 1.5},
                               {"BM_Read_Csv", "BM_Read_Xls", 0.5},
                               {"BM_Read_Xls", "BM_Read_Xls_FreeXL", 0},
                               {"BM_Read_Xlsx", "BM_Read_Xls_FreeXL", 0},
                               {"BM_Read_Ods", "BM_Read_Xls_FreeXL", 0},
                               {"BM_Read_Csv", "BM_Read_Xls_FreeXL", 0},
                               {"BM_Read_Xlsx", "BM_Read_Xls", 0, "peak_MB"},
                               {"BM_Read_Ods", "BM_Read_Xls", 0, "peak_MB"},
                               {"BM_Read_Csv", "BM_Read_Xls", 0, "peak_MB"},
                               {"BM_Convert_Xlsx", "BM_Convert_Xls", 1.5},
                               {"BM_Convert_Ods", "BM_Convert_Xls", 1.5},
                               {"BM_Convert_Csv", "BM_Convert_Xls", 0.5},
                               // The same intermediate file from every kind: a checksum ratio of 1.
                               {"BM_Convert_Xlsx", "BM_Convert_Xls", 0, "checksum"},
                               {"BM_Convert_Ods", "BM_Convert_Xls", 0, "checksum"},
                               {"BM_Convert_Csv", "BM_Convert_Xls", 0, "checksum"}},
                              "median");
    std::printf("reference: python3 %s/bench/import/openpyxl_read.py %s\n", JOV_SOURCE_DIR, file("xlsx").c_str());
    if (std::getenv("JOV_BENCH_KEEP") == nullptr)
        fs::remove_all(folder);
    return 0;
}
