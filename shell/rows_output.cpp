/*
 * Passes each export or print request to the callable that start-up stored for it. Both callables
 * live in one static pair, so setRowsOutput has to run before the first request.
 */
#include "shell/rows_output.h"

#include <stdexcept>
#include <utility>

namespace jov {

namespace {
struct Ways {
    RowsOutputWay exportRows;
    RowsOutputWay printRows;
};
Ways& ways() {
    static Ways w;
    return w;
}

std::optional<OutputDone> use(const RowsOutputWay& way, const RowsOutput& output) {
    // Calling an empty std::function would throw std::bad_function_call, whose text tells the user
    // nothing.
    if (!way)
        throw std::runtime_error("The program was started without its export and print, so the rows cannot be "
                                 "written out.");
    return way(output);
}
} // namespace

void setRowsOutput(RowsOutputWay exportRows, RowsOutputWay printRows) {
    ways() = {std::move(exportRows), std::move(printRows)};
}

std::optional<OutputDone> exportRows(const RowsOutput& output) {
    return use(ways().exportRows, output);
}

std::optional<OutputDone> printRows(const RowsOutput& output) {
    return use(ways().printRows, output);
}

} // namespace jov
