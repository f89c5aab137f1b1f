#include "dbui/row_sort.h"

#include <QCollator>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace jov {

namespace {

// Where a value goes: its group, and its place within the group. A long double holds every
// 64-bit integer and every double exactly, so integers and reals compare by value.
struct SortKey {
    int group;
    long double place;
};

// Empty values go last in either direction; numbers and texts change places when descending.
constexpr int emptyGroup = 2;

// The number a text is in full, blanks around it aside.
bool numberText(std::string_view s, double& out) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    if (s.empty())
        return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// The text without its accents: the collator is told to ignore case, and this makes it ignore
// accents too, which no setting of it does. Only the combining diacritical marks go, so that the
// marks that make another letter in other scripts (vowel signs, viramas) stay.
QString withoutAccents(const QString& text) {
    bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (plain)
        return text;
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
    std::sort(byKey.begin(), byKey.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<int> ranks(texts.size());
    int rank = 0;
    for (std::size_t k = 0; k < byKey.size(); ++k) {
        if (k > 0 && keys[byKey[k - 1]].compare(keys[byKey[k]]) < 0)
            ++rank;
        ranks[byKey[k]] = rank;
    }
    return ranks;
}

} // namespace

std::vector<int> sortedRows(const Dataset& dataset, int field, Qt::SortOrder order, const QCollator& collator) {
    std::vector<int> rows = dataset.statementOrder();
    const int count = dataset.recordCount();
    const bool descending = order == Qt::DescendingOrder;
    const int numbers = descending ? 1 : 0;
    const int texts = descending ? 0 : 1;
    const long double sign = descending ? -1 : 1;

    std::vector<SortKey> keys(static_cast<std::size_t>(count));
    std::vector<std::string> held(static_cast<std::size_t>(count));
    // Each distinct text once, and the rows that hold it.
    std::unordered_map<std::string_view, int> distinct;
    std::vector<std::string_view> distinctTexts;
    std::vector<int> textOf(static_cast<std::size_t>(count), -1);
    for (int row = 0; row < count; ++row) {
        Value v = dataset.value(row, field);
        SortKey& key = keys[row];
        double d;
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            key = {numbers, sign * static_cast<long double>(*i)};
        } else if (const auto* r = std::get_if<double>(&v)) {
            key = {numbers, sign * static_cast<long double>(*r)};
        } else if (const auto* s = std::get_if<std::string>(&v); s && !s->empty()) {
            if (numberText(*s, d)) {
                key = {numbers, sign * static_cast<long double>(d)};
            } else {
                held[row] = std::move(*s);
                auto [at, added] = distinct.try_emplace(held[row], static_cast<int>(distinctTexts.size()));
                if (added)
                    distinctTexts.push_back(held[row]);
                textOf[row] = at->second;
                key.group = texts;
            }
        } else {
            key = {emptyGroup, 0};
        }
    }
    const std::vector<int> ranks = textRanks(distinctTexts, collator);
    for (int row = 0; row < count; ++row)
        if (textOf[row] >= 0)
            keys[row].place = sign * ranks[textOf[row]];

    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const SortKey& x = keys[a];
        const SortKey& y = keys[b];
        return x.group != y.group ? x.group < y.group : x.place < y.place;
    });
    return rows;
}

void sortRows(Dataset& dataset, int field, Qt::SortOrder order) {
    dataset.settleEdit();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    dataset.setOrder(sortedRows(dataset, field, order, collator));
}

} // namespace jov
