// An export in a process of its own, for the tests that kill it midway:
// export_child DATABASE TARGET csv|xlsx. It exports every row of the table "results" of DATABASE to
// TARGET, waiting a little at each step of its progress, so that a kill finds it writing.
#include "db/table_dataset.h"
#include "query/result_export.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    try {
        jov::TableDataset results("results");
        results.setFileName(argv[1]);
        results.setSql("select * from results");
        results.open();
        std::vector<jov::query::ExportColumn> columns;
        for (int f = 0; f < results.fieldCount(); ++f)
            columns.push_back({results.field(f).name, results.field(f).name, 64});
        const auto format =
            std::strcmp(argv[3], "csv") == 0 ? jov::query::ExportFormat::Csv : jov::query::ExportFormat::Xlsx;
        const jov::query::ExportOutcome outcome =
            jov::query::exportResult(results, columns, argv[2], format, [](int, int) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return true;
            });
        return outcome.status == jov::query::ExportOutcome::Status::Written ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
