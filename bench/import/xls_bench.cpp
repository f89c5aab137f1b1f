// Reads every cell of a big workbook with our reader and with FreeXL, each in a child process of its
// own so that the peak memory of one does not hide the other's: the times (measured inside the
// child), the peaks, and their ratios. Usage: xls_bench [Google Benchmark's flags] [workbook.xls];
// without a workbook, the 50,000-row one is generated first (bench/import/make_big_workbook.py,
// with Debian's Python and xlwt). Each figure is the median of 5 repetitions.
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
#include "import/xls/workbook.h"

namespace {

struct Result {
    double seconds = 0;
    long peakKb = 0;
    unsigned long long checksum = 0;
};

unsigned long long readOurs(const std::string& path) {
    const jov::xls::Workbook wb = jov::xls::Workbook::open(path, {.firstWorksheetOnly = true});
    const jov::xls::Sheet& s = wb.firstWorksheet();
    unsigned long long sum = 0;
    for (std::uint32_t r = 0; r <= s.lastRow(); ++r)
        for (std::uint32_t c = 0; c < 9; ++c)
            sum += s.cellText(r, c).size();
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
                if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_DATE ||
                    v.type == FREEXL_CELL_DATETIME || v.type == FREEXL_CELL_TIME)
                    sum += std::char_traits<char>::length(v.value.text_value);
                else if (v.type == FREEXL_CELL_INT || v.type == FREEXL_CELL_DOUBLE)
                    sum += 1;
            }
    freexl_close(h);
    return sum;
}

unsigned long long convert(const std::string& path) {
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "xls_bench.csv";
    jov::excelToCsv(path, out);
    const auto size = std::filesystem::file_size(out);
    std::filesystem::remove(out);
    return size;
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
        r.checksum = read ? read(path) : 0;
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

constexpr int kRounds = 5;
std::string workbook;
long idlePeakKb = 0;

// Each iteration is one reading in a child process; its time is the one the child measured.
void readInChild(benchmark::State& state, unsigned long long (*read)(const std::string&)) {
    Result r;
    for (auto _ : state) {
        r = measure(read, workbook);
        state.SetIterationTime(r.seconds);
    }
    state.counters["peak_MB"] = double(r.peakKb) / 1024.0;
    state.counters["above_idle_MB"] = double(r.peakKb - idlePeakKb) / 1024.0;
    state.counters["checksum"] = double(r.checksum);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    workbook = argc > 1 ? argv[1] : "";
    std::filesystem::path generated;
    if (workbook.empty()) {
        generated = std::filesystem::temp_directory_path() / ("xls_bench_" + std::to_string(getpid()) + ".xls");
        const std::string cmd = std::string("/usr/bin/python3 ") + JOV_SOURCE_DIR +
                                "/bench/import/make_big_workbook.py " + generated.string() + " 50000";
        std::printf("generating %s ...\n", generated.c_str());
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "cannot generate the workbook (python3-xlwt)\n");
            return 1;
        }
        workbook = generated.string();
    }
    std::printf("workbook: %s, %.1f MB\n", workbook.c_str(), double(std::filesystem::file_size(workbook)) / 1e6);
    idlePeakKb = measure(nullptr, workbook).peakKb;
    std::printf("a process doing nothing: peak %.1f MB\n", double(idlePeakKb) / 1024.0);

    using Reader = unsigned long long (*)(const std::string&);
    const std::pair<const char*, Reader> readings[] = {
        {"BM_ReadWorkbook_Ours", readOurs},
        {"BM_ReadWorkbook_FreeXL", readFreexl},
        {"BM_ConvertToIntermediateFile", convert},
    };
    for (auto [name, read] : readings)
        benchmark::RegisterBenchmark(name, readInChild, read)
            ->Iterations(1)
            ->Repetitions(kRounds)
            ->ReportAggregatesOnly(true)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    jov::bench::runBenchmarks({{"BM_ReadWorkbook_Ours", "BM_ReadWorkbook_FreeXL", 0},
                               {"BM_ReadWorkbook_Ours", "BM_ReadWorkbook_FreeXL", 0, "peak_MB"},
                               {"BM_ReadWorkbook_Ours", "BM_ReadWorkbook_FreeXL", 0, "above_idle_MB"}},
                              "median");
    if (!generated.empty())
        std::filesystem::remove(generated);
    return 0;
}
