/*
 * Holds what all datasets share: value views and their text, access to fields by name, default row
 * order, and the telling of observers. The base class stores no rows, so its methods work through
 * the virtual calls that a concrete dataset supplies. A concrete dataset reports each change
 * through notify, which renews valuesVersion when values may have changed and then passes the
 * event to tell; notifyNewOrder goes to tell directly and keeps the version.
 */
#include "db/dataset.h"

#include <algorithm>
#include <atomic>
#include <bit>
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

// The case numbers are the positions in the Value variant, so they must follow its order; null, at
// 0, falls to the default. The text points into v, so a view of a temporary must not outlive it.
ValueView viewOf(const Value& v) {
    ValueView view;
    switch (v.index()) {
    case 1:
        view.kind = ValueView::Kind::Integer;
        view.integer = std::get<std::int64_t>(v);
        break;
    case 2:
        view.kind = ValueView::Kind::Real;
        view.real = std::get<double>(v);
        break;
    case 3:
        view.kind = ValueView::Kind::Text;
        view.text = std::get<std::string>(v);
        break;
    default:
        break;
    }
    return view;
}

// For null, r.ptr stays at the start of buffer, which gives an empty text. The 32 characters are
// enough: an int64 needs at most 20 and the shortest form of a double at most 24.
std::string_view displayText(const ValueView& v, NumberText& buffer) {
    std::to_chars_result r{buffer, {}};
    switch (v.kind) {
    case ValueView::Kind::Integer:
        r = std::to_chars(buffer, buffer + sizeof buffer, v.integer);
        break;
    case ValueView::Kind::Real:
        r = std::to_chars(buffer, buffer + sizeof buffer, v.real);
        break;
    case ValueView::Kind::Text:
        return v.text;
    default:
        break;
    }
    return {buffer, static_cast<std::size_t>(r.ptr - buffer)};
}

std::string displayText(const Value& v) {
    NumberText buffer;
    return std::string(displayText(viewOf(v), buffer));
}

Dataset::~Dataset() {
    // The list is emptied first, so that an observer calling removeObserver from datasetDestroyed
    // does not disturb the loop. The derived part is already gone by now, so observers must not
    // call the dataset's pure virtual methods.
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
    // An unknown field has thrown by now, even with no rows; a known field without a current row
    // reads as null.
    if (row < 0)
        return {};
    return value(row, f);
}

void Dataset::setFieldValue(std::string_view name, Value v) {
    const int f = requiredFieldIndex(name);
    setValue(f, std::move(v));
}

void Dataset::readNumbers(int field, std::vector<ValueView::Kind>& kinds, std::vector<std::uint64_t>& bits) const {
    const std::vector<int> rows = statementOrder();
    kinds.resize(rows.size());
    bits.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ValueView v = valueView(rows[i], field);
        kinds[i] = v.kind;
        bits[i] = v.kind == ValueView::Kind::Real ? std::bit_cast<std::uint64_t>(v.real)
                                                  : static_cast<std::uint64_t>(v.integer);
    }
}

std::vector<int> Dataset::statementOrder() const {
    std::vector<int> rows;
    statementOrder(rows);
    return rows;
}

void Dataset::statementOrder(std::vector<int>& rows) const {
    rows.resize(static_cast<std::size_t>(std::max(recordCount(), 0)));
    std::iota(rows.begin(), rows.end(), 0);
}

// Turns places in the statement's order into current row numbers: with statementOrder() at {2, 0,
// 1}, places {1, 2, 0} become the order {0, 1, 2}. A place out of range becomes -1, which no row
// has, so that setOrder can refuse it.
void Dataset::setStatementOrder(const std::vector<int>& places) {
    const std::vector<int> rows = statementOrder();
    std::vector<int> order(places.size());
    for (std::size_t i = 0; i < places.size(); ++i)
        order[i] = places[i] >= 0 && static_cast<std::size_t>(places[i]) < rows.size()
                       ? rows[static_cast<std::size_t>(places[i])]
                       : -1;
    setOrder(order);
}

void Dataset::setOrder(const std::vector<int>& /*order*/) {
    throw std::logic_error(name() + ": its rows stand in the order they were read, and in no other");
}

void Dataset::addObserver(DatasetObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Dataset::removeObserver(DatasetObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

namespace {

// One counter serves all datasets, which keeps a version unique among them; it is atomic, so
// datasets on different threads cannot draw the same number.
std::uint64_t nextValuesVersion() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

Dataset::Dataset() : valuesVersion_(nextValuesVersion()) {}

void Dataset::notify(DatasetEvent event, int field) {
    // The version is renewed before observers are told, so one that compares it during the event
    // already sees its kept values as stale.
    if (event != DatasetEvent::Scrolled && event != DatasetEvent::StateChanged)
        valuesVersion_ = nextValuesVersion();
    tell(event, field);
}

void Dataset::notifyNewOrder() {
    tell(DatasetEvent::RowsChanged, -1);
}

void Dataset::tell(DatasetEvent event, int field) {
    // A copy, so that an observer may unsubscribe while it is told.
    auto observers = observers_;
    // An observer that an earlier one removed in this round is skipped, since it may be deleted
    // already. One added during the round is first told of the next event.
    for (auto* o : observers)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            o->datasetEvent(*this, event, field);
}

} // namespace jov
