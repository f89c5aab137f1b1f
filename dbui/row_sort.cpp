/*
 * Sorts a dataset's rows by turning one field's values into unsigned 64-bit keys and radix sorting
 * those. sortedPlaces() is the centre: when its cached keys no longer fit the request, read()
 * splits the rows into numbers, texts and empties, keyNumbers() and keyTexts() make the keys, and
 * count() prepares the passes. putInOrder() then writes each group into its stretch of places_. A
 * place is an index into statement_, not a row number; sortedRows() translates places into rows,
 * while sortRows() hands them to the dataset as its new order.
 */
#include "dbui/row_sort.h"

#include <QString>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace jov {

namespace {

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// The number a text is in full, blanks around it aside.
bool numberText(std::string_view s, double& out) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    if (s.empty())
        return false;
    // The whole text must be used up: "12a" stops at the a and stays a text. "+5" is no number to
    // from_chars, "1e999" is out of range, and "inf" and "nan" parse but fail isfinite, so these
    // are texts too.
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// The text without its accents: the collator is told to ignore case, and this makes it ignore
// accents too, which no setting of it does. Only the combining diacritical marks go, so that the
// marks that make another letter in other scripts (vowel signs, viramas) stay.
QString withoutAccents(const QString& text) {
    // Pure ASCII holds no accents, so the costly normalization is skipped.
    bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (plain)
        return text;
    // Decomposition splits é into e and U+0301, and the mark can then be removed by itself.
    QString decomposed = text.normalized(QString::NormalizationForm_D);
    decomposed.removeIf([](QChar c) { return c.unicode() >= 0x0300 && c.unicode() <= 0x036F; });
    return decomposed;
}

// The rank of each text in the collator's order, equal texts (to the collator) sharing one.
std::vector<int> textRanks(const std::vector<std::string_view>& texts, const QCollator& collator) {
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (std::string_view t : texts)
        keys.push_back(collator.sortKey(withoutAccents(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())))));
    std::vector<int> byKey(texts.size());
    for (std::size_t i = 0; i < byKey.size(); ++i)
        byKey[i] = static_cast<int>(i);
    // Indexes are sorted, not the keys, so that ranks can be written back by each text's own
    // index.
    std::sort(byKey.begin(), byKey.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<int> ranks(texts.size());
    int rank = 0;
    for (std::size_t k = 0; k < byKey.size(); ++k) {
        // The rank rises only at a strictly greater key: with case ignored, "a", "A", "b" get 0,
        // 0, 1.
        if (k > 0 && keys[byKey[k - 1]].compare(keys[byKey[k]]) < 0)
            ++rank;
        ranks[byKey[k]] = rank;
    }
    return ranks;
}

// The bits of a double as a number in the double's order; zero and minus zero are one.
std::uint64_t orderedBits(double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d == 0 ? 0.0 : d);
    // A negative double grows in its bits as its value falls, so all its bits are inverted; others
    // just get the top bit, which puts them above. -2.0 (0xC000...) becomes 0x3FFF..., -1.0
    // (0xBFF0...) becomes 0x400F..., and 1.0 (0x3FF0...) becomes 0xBFF0....
    return bits & kSignBit ? ~bits : bits | kSignBit;
}

} // namespace

// The vectors keep their capacity, so the next read can fill them without allocating again.
void RowSorter::Keyed::clear() {
    keys.clear();
    places.clear();
    differ = 0;
    shifts.clear();
    counts.clear();
}

void RowSorter::Keyed::add(std::uint64_t key, int place) {
    keys.push_back(key);
    places.push_back(place);
}

// Comparing each key with the first finds every byte that varies. Keys 5, 7 and 260 give 2 and
// 0x101, so differ is 0x103 and the shifts are 0 and 8: two passes instead of eight. An empty
// group gets no shifts, and front() is not reached.
void RowSorter::Keyed::count() {
    differ = 0;
    for (std::uint64_t k : keys)
        differ |= k ^ keys.front();
    shifts.clear();
    for (int shift = 0; shift < 64; shift += 8)
        if ((differ >> shift) & 0xff)
            shifts.push_back(shift);
    counts.assign(shifts.size(), {});
    for (std::uint64_t k : keys)
        for (std::size_t pass = 0; pass < shifts.size(); ++pass)
            ++counts[pass][(k >> shifts[pass]) & 0xff];
}

// statement_ must be filled first, since text values are fetched by it. The vector real runs
// parallel to numbers_.keys and tells how to read each one's bits, as a double or as a signed
// whole number; the bits become sortable only in keyNumbers().
void RowSorter::read(const Dataset& dataset, int field, const QCollator& collator) {
    std::vector<ValueView::Kind> kinds;
    std::vector<std::uint64_t> bits;
    dataset.readNumbers(field, kinds, bits);
    numbers_.clear();
    texts_.clear();
    empties_.clear();
    std::vector<unsigned char> real;
    std::vector<std::string_view> texts;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const int place = static_cast<int>(i);
        switch (kinds[i]) {
        case ValueView::Kind::Integer:
        case ValueView::Kind::Real:
            numbers_.add(bits[i], place);
            real.push_back(kinds[i] == ValueView::Kind::Real);
            break;
        case ValueView::Kind::Text: {
            const std::string_view text = dataset.valueView(statement_[i], field).text;
            double d;
            if (text.empty()) {
                empties_.push_back(place);
            } else if (numberText(text, d)) {
                numbers_.add(std::bit_cast<std::uint64_t>(d), place);
                real.push_back(1);
            } else {
                // Only a view is kept, so the dataset must stay unchanged until keyTexts() has
                // ranked the texts.
                texts.push_back(text);
                texts_.places.push_back(place);
            }
            break;
        }
        // Every other kind joins the empty texts, in statement order.
        default:
            empties_.push_back(place);
        }
    }
    keyNumbers(real);
    keyTexts(texts, collator);
    numbers_.count();
    texts_.count();
}

// Picks the cheapest key that keeps the numbers' exact order: whole numbers alone need no double,
// and a mixture goes through doubles only when each whole number fits one exactly.
void RowSorter::keyNumbers(const std::vector<unsigned char>& real) {
    std::vector<std::uint64_t>& keys = numbers_.keys;
    const std::size_t n = keys.size();
    const bool reals = std::find(real.begin(), real.end(), 1) != real.end();
    // Beyond 2^53 neighbours can merge: 9007199254740993 as a double is 9007199254740992, and two
    // different values would count as equal.
    constexpr std::int64_t exactInDouble = std::int64_t{1} << 53;
    bool exact = true;
    for (std::size_t i = 0; reals && exact && i < n; ++i) {
        const auto w = static_cast<std::int64_t>(keys[i]);
        exact = real[i] || (w >= -exactInDouble && w <= exactInDouble);
    }
    if (!reals) {
        // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFF... and
        // 0 becomes 0x8000....
        for (std::uint64_t& k : keys)
            k ^= kSignBit;
    } else if (exact) {
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = orderedBits(real[i] ? std::bit_cast<double>(keys[i])
                                          : static_cast<double>(static_cast<std::int64_t>(keys[i])));
    } else {
        // Whole numbers beyond a double's precision beside reals: a long double holds every one of
        // them and every double exactly. Each number's key is then its rank among them.
        std::vector<long double> values(n);
        for (std::size_t i = 0; i < n; ++i)
            values[i] = real[i] ? static_cast<long double>(std::bit_cast<double>(keys[i]))
                                : static_cast<long double>(static_cast<std::int64_t>(keys[i]));
        std::vector<int> byValue(n);
        std::iota(byValue.begin(), byValue.end(), 0);
        std::sort(byValue.begin(), byValue.end(), [&](int a, int b) { return values[a] < values[b]; });
        std::uint64_t rank = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (k > 0 && values[byValue[k - 1]] < values[byValue[k]])
                ++rank;
            keys[byValue[k]] = rank;
        }
    }
}

// A text's key is its rank, so the keys stay small: up to 256 ranks differ in the lowest byte
// alone and need a single pass. texts runs parallel to texts_.places, which read() has already
// filled.
void RowSorter::keyTexts(const std::vector<std::string_view>& texts, const QCollator& collator) {
    // Each distinct text once.
    std::unordered_map<std::string_view, int> distinct;
    std::vector<std::string_view> distinctTexts;
    std::vector<int> textOf(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // A number is given only to a text not met before: "b", "a", "b" leave textOf as 0, 1, 0.
        auto [at, added] = distinct.try_emplace(texts[i], static_cast<int>(distinctTexts.size()));
        if (added)
            distinctTexts.push_back(texts[i]);
        textOf[i] = at->second;
    }
    const std::vector<int> ranks = textRanks(distinctTexts, collator);
    texts_.keys.resize(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts_.keys[i] = static_cast<std::uint64_t>(ranks[textOf[i]]);
}

void RowSorter::putInOrder(const Keyed& group, bool descending, std::size_t at) {
    // A radix sort, stable: one pass of moving for each byte in which the keys differ, with the
    // counts made as they were read, so that the time grows as the number of rows. Descending turns
    // each key round.
    const std::size_t n = group.places.size();
    const auto passes = group.shifts.size();
    // The first pass only reads the group's own arrays, which must stay as they are for the next
    // sort in either direction.
    const std::uint64_t* keys = group.keys.data();
    const int* places = group.places.data();
    int* out = places_.data() + at;
    std::uint64_t flip = descending ? ~std::uint64_t{0} : 0;
    for (std::size_t pass = 0; pass < passes; ++pass) {
        const int shift = group.shifts[pass];
        // The last pass moves the places alone, into the order itself.
        std::uint64_t* toKeys = nullptr;
        int* toPlaces = out;
        // The spares take turns, so that a pass never writes where it reads: three passes go from
        // the group to spare 0, to spare 1, to out.
        if (pass + 1 < passes) {
            keySpare_[pass % 2].resize(n);
            toKeys = keySpare_[pass % 2].data();
            placeSpare_[pass % 2].resize(n);
            toPlaces = placeSpare_[pass % 2].data();
        }
        std::size_t start[256];
        std::size_t sum = 0;
        // start[b] is the first slot for byte b. The counts are of keys not turned round, so
        // descending looks up 255 - b. For keys 1, 3, 3 ascending, 1 starts at 0 and 3 at 1;
        // descending, 3 (now 252) starts at 0 and 1 (now 254) at 2.
        for (int b = 0; b < 256; ++b) {
            start[b] = sum;
            sum += group.counts[pass][static_cast<std::size_t>(descending ? 255 - b : b)];
        }
        if (toKeys) {
            // Going front to back gives equal bytes successive slots. Each pass relies on this to
            // keep the order made by the lower bytes, and equal values to keep the statement's
            // order.
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t k = keys[i] ^ flip;
                const std::size_t to = start[(k >> shift) & 0xff]++;
                toKeys[to] = k;
                toPlaces[to] = places[i];
            }
        } else {
            for (std::size_t i = 0; i < n; ++i)
                toPlaces[start[((keys[i] ^ flip) >> shift) & 0xff]++] = places[i];
        }
        keys = toKeys;
        places = toPlaces;
        // The keys moved by the first pass are already turned round; a second flip would undo it.
        flip = 0;
    }
    // With all keys equal, or none, there is no pass, and the statement's order stands in both
    // directions.
    if (passes == 0)
        std::copy(places, places + n, out);
}

const std::vector<int>& RowSorter::sortedPlaces(const Dataset& dataset, int field, Qt::SortOrder order,
                                                const QCollator& collator) {
    const auto count = static_cast<std::size_t>(std::max(dataset.recordCount(), 0));
    // The direction is not compared, because the keys serve both. Each row is in exactly one
    // group, so the three sizes must add up to the record count.
    if (&dataset != dataset_ || field != field_ || &collator != collator_ || dataset.valuesVersion() != version_ ||
        numbers_.places.size() + texts_.places.size() + empties_.size() != count) {
        dataset_ = nullptr; // should the reading throw, nothing of it is kept
        dataset.statementOrder(statement_);
        read(dataset, field, collator);
        dataset_ = &dataset;
        field_ = field;
        collator_ = &collator;
        version_ = dataset.valuesVersion();
    }
    const std::size_t numbers = numbers_.places.size();
    const std::size_t texts = texts_.places.size();
    const bool descending = order == Qt::DescendingOrder;
    places_.resize(count);
    // With 3 numbers, 2 texts and 1 empty value, ascending puts numbers at 0 and texts at 3;
    // descending puts texts at 0 and numbers at 2. The empty value is at 5 either way.
    putInOrder(numbers_, descending, descending ? texts : 0);
    putInOrder(texts_, descending, descending ? 0 : numbers);
    std::copy(empties_.begin(), empties_.end(), places_.begin() + static_cast<std::ptrdiff_t>(numbers + texts));
    return places_;
}

const std::vector<int>& RowSorter::sortedRows(const Dataset& dataset, int field, Qt::SortOrder order,
                                              const QCollator& collator) {
    sortedPlaces(dataset, field, order, collator);
    // Read again even when the keys were reused, since the rows may have been renumbered since,
    // while their places in the statement's order still hold.
    dataset.statementOrder(statement_);
    rows_.resize(places_.size());
    for (std::size_t i = 0; i < places_.size(); ++i)
        rows_[i] = statement_[static_cast<std::size_t>(places_[i])];
    return rows_;
}

void RowSorter::sortRows(Dataset& dataset, int field, Qt::SortOrder order) {
    // Must come before the sort, so that the keys are read from settled values and rows.
    dataset.settleEdit();
    // The collator is made once and stays at one address, which sortedPlaces() compares to know
    // its keys again.
    if (!locale_) {
        locale_.emplace();
        locale_->setCaseSensitivity(Qt::CaseInsensitive);
    }
    dataset.setStatementOrder(sortedPlaces(dataset, field, order, *locale_));
}

std::size_t RowSorter::memoryUsage() const {
    std::size_t bytes =
        (statement_.capacity() + empties_.capacity() + places_.capacity() + rows_.capacity()) * sizeof(int);
    for (const Keyed* group : {&numbers_, &texts_})
        bytes += group->keys.capacity() * sizeof(std::uint64_t) + group->places.capacity() * sizeof(int) +
                 group->counts.capacity() * sizeof(group->counts.front());
    for (int i = 0; i < 2; ++i)
        bytes += keySpare_[i].capacity() * sizeof(std::uint64_t) + placeSpare_[i].capacity() * sizeof(int);
    return bytes;
}

// The result is copied out, because the sorter's own vector ends with this call.
std::vector<int> sortedRows(const Dataset& dataset, int field, Qt::SortOrder order, const QCollator& collator) {
    RowSorter sorter;
    return sorter.sortedRows(dataset, field, order, collator);
}

void sortRows(Dataset& dataset, int field, Qt::SortOrder order) {
    RowSorter sorter;
    sorter.sortRows(dataset, field, order);
}

} // namespace jov
