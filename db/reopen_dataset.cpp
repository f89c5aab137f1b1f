#include "db/reopen_dataset.h"

#include "db/table_dataset.h"

#include <algorithm>
#include <optional>

namespace jov {

namespace {

// A key as a number, for "the next row by key"; nullopt for a text, a blob or a null.
std::optional<double> numberOf(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    return std::nullopt;
}

// The row whose key comes next after key: the least one above it, else the highest one below it
// (the removed row was the last by key); -1 when no row has a number for its key.
int nextByKey(const TableDataset& dataset, int keyIndex, const Value& key) {
    const std::optional<double> gone = numberOf(key);
    if (!gone)
        return -1;
    int above = -1, below = -1;
    double aboveKey = 0, belowKey = 0;
    for (int r = 0; r < dataset.recordCount(); ++r) {
        const std::optional<double> k = numberOf(dataset.value(r, keyIndex));
        if (!k)
            continue;
        if (*k > *gone && (above < 0 || *k < aboveKey)) {
            above = r;
            aboveKey = *k;
        } else if (*k < *gone && (below < 0 || *k > belowKey)) {
            below = r;
            belowKey = *k;
        }
    }
    return above >= 0 ? above : below;
}

} // namespace

void reopenKeepingRow(TableDataset& dataset, std::string_view keyField) {
    if (!dataset.active())
        return;
    const int row = dataset.recNo();
    const int keyIndex = keyField.empty() ? -1 : dataset.fieldIndex(keyField);
    const Value key = row >= 0 && keyIndex >= 0 ? dataset.value(row, keyIndex) : Value{};
    dataset.close();
    dataset.open();
    const int count = dataset.recordCount();
    if (count == 0 || row < 0)
        return;
    if (!isNull(key) && keyIndex >= 0 && keyIndex < dataset.fieldCount()) {
        for (int r = 0; r < count; ++r)
            if (dataset.value(r, keyIndex) == key) {
                dataset.setRecNo(r);
                return;
            }
        if (const int next = nextByKey(dataset, keyIndex, key); next >= 0) {
            dataset.setRecNo(next);
            return;
        }
    }
    dataset.setRecNo(std::min(row, count - 1));
}

} // namespace jov
