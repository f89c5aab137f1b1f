/*
 * Turns values into display text, looks fields up by name and tells observers what happens to a
 * dataset. Access by name resolves the name through requiredFieldIndex and then calls the virtual
 * value or setValue, so a concrete dataset works by index. Observers are held as plain pointers
 * and are not owned.
 */
#include "db/dataset.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <stdexcept>

namespace jov {

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    return true;
}

std::string displayText(const Value& v) {
    switch (v.index()) {
    case 1:
        return std::to_string(std::get<std::int64_t>(v));
    case 2: {
        char buf[64];
        // The shortest form of a double takes at most 24 characters, so the buffer cannot run out;
        // 5.0 comes out as "5".
        auto r = std::to_chars(buf, buf + sizeof buf, std::get<double>(v));
        return std::string(buf, r.ptr);
    }
    case 3:
        return std::get<std::string>(v);
    default:
        return {};
    }
}

Dataset::~Dataset() {
    // The list is emptied before the calls, so an observer that removes itself meanwhile does not
    // disturb the loop. The derived part is already gone, so observers must not call the pure
    // virtual methods.
    auto observers = observers_;
    observers_.clear();
    for (auto* o : observers)
        o->datasetDestroyed(*this);
}

int Dataset::requiredFieldIndex(std::string_view name) const {
    const int f = fieldIndex(name);
    if (f < 0)
        throw std::runtime_error(this->name() + ": Field '" + std::string(name) + "' not found");
    return f;
}

Value Dataset::fieldValue(std::string_view name) const {
    const int f = requiredFieldIndex(name);
    int row = recNo();
    if (row < 0)
        return {};
    return value(row, f);
}

void Dataset::setFieldValue(std::string_view name, Value v) {
    const int f = requiredFieldIndex(name);
    setValue(f, std::move(v));
}

std::vector<int> Dataset::statementOrder() const {
    std::vector<int> rows(static_cast<std::size_t>(std::max(recordCount(), 0)));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

void Dataset::setOrder(std::vector<int> /*order*/) {
    throw std::logic_error(name() + ": its rows stand in the order they were read, and in no other");
}

void Dataset::addObserver(DatasetObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Dataset::removeObserver(DatasetObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Dataset::notify(DatasetEvent event, int field) {
    // A copy, so that an observer may unsubscribe while it is told.
    auto observers = observers_;
    // Looked up again in the live list, so an observer removed by an earlier one is skipped.
    for (auto* o : observers)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            o->datasetEvent(*this, event, field);
}

} // namespace jov
