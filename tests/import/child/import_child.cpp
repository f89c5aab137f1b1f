// The import run in a process of its own, for the tests that kill it midway: import_child DIR [MODE].
// It previews DIR/fromExcel_JOV2CSV.csv and runs the import into DIR/JOV_idx.db with the threshold 0.
// MODE "die-before-create" kills the process, as a crash would, when the staging table's create is
// about to run, just after its drop.
#include "import/delimited_text_dataset.h"
#include "import/import_run.h"
#include "import/import_statements.h"

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

int dieBeforeCreate(unsigned, void*, void* statement, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql && std::strncmp(sql, "create table if not exists csv_index", 36) == 0)
        std::raise(SIGKILL);
    return 0;
}

int traceEveryConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, dieBeforeCreate, nullptr);
    return SQLITE_OK;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::filesystem::path dir = argv[1];
    if (argc > 2 && std::strcmp(argv[2], "die-before-create") == 0)
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceEveryConnection));
    try {
        jov::DelimitedTextDataset preview("SdfDS_import");
        preview.setDeclaredFields({jov::import::previewFieldNames.begin(), jov::import::previewFieldNames.end()});
        preview.setFileName(dir / "fromExcel_JOV2CSV.csv");
        preview.open();
        jov::import::ImportRunSettings settings;
        settings.log = dir / "ins_xls_JOV_idx.log";
        settings.threshold = std::string(1, '0');
        settings.now = [] { return std::string("now"); };
        jov::import::runImport(dir / "JOV_idx.db", preview, settings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
