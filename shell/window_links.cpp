#include "shell/window_links.h"

#include <stdexcept>
#include <utility>

namespace jov {

namespace {
std::function<void(const IndexLines&)>& indexLinesWindow() {
    static std::function<void(const IndexLines&)> show;
    return show;
}
} // namespace

const char* columnOf(IndexLines::By by) {
    switch (by) {
    case IndexLines::By::Key:
        return "pk_jov_idx";
    case IndexLines::By::Line:
        return "line";
    case IndexLines::By::Author:
        return "cod_author";
    case IndexLines::By::Subject:
        break;
    }
    return "cod_subject";
}

void showIndexLines(const IndexLines& lines) {
    if (!indexLinesWindow())
        throw std::logic_error("The index entry window is not there to show the lines.");
    indexLinesWindow()(lines);
}

void setIndexLinesWindow(std::function<void(const IndexLines&)> show) {
    indexLinesWindow() = std::move(show);
}

} // namespace jov
