#include "maintain/month_names.h"

#include "db/dataset.h"

#include <algorithm>
#include <array>
#include <vector>

namespace jov::maintain {

namespace {

// The full names, then the short forms; a short form may end with a full stop ("Sept.").
constexpr std::array<std::string_view, 12> fullNames = {"January",   "February", "March",    "April",
                                                        "May",       "June",     "July",     "August",
                                                        "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 13> shortForms = {"Jan", "Feb", "Mar",  "Apr", "May", "Jun", "Jul",
                                                         "Aug", "Sep", "Sept", "Oct", "Nov", "Dec"};

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool isOneMonth(std::string_view part) {
    for (std::string_view name : fullNames)
        if (sameLetters(part, name))
            return true;
    if (!part.empty() && part.back() == '.')
        part.remove_suffix(1);
    for (std::string_view name : shortForms)
        if (sameLetters(part, name))
            return true;
    return false;
}

// The text split at its one "/", each side without the one blank it may have beside the "/"; a
// text without a "/" is one part. Empty when the text holds more than one "/".
std::vector<std::string_view> parts(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return {text};
    if (text.find('/', slash + 1) != std::string_view::npos)
        return {};
    std::string_view first = text.substr(0, slash);
    std::string_view second = text.substr(slash + 1);
    if (!first.empty() && first.back() == ' ')
        first.remove_suffix(1);
    if (!second.empty() && second.front() == ' ')
        second.remove_prefix(1);
    return {first, second};
}

// The slips between two texts, their letters compared without regard to case: letters left out,
// added, changed, or two side by side swapped (the optimal string alignment distance).
std::size_t slips(std::string_view a, std::string_view b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::size_t> d((n + 1) * (m + 1));
    auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * (m + 1) + j]; };
    for (std::size_t i = 0; i <= n; ++i)
        at(i, 0) = i;
    for (std::size_t j = 0; j <= m; ++j)
        at(0, j) = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const bool same = asciiLower(a[i - 1]) == asciiLower(b[j - 1]);
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (same ? 0 : 1)});
            if (i > 1 && j > 1 && asciiLower(a[i - 1]) == asciiLower(b[j - 2]) &&
                asciiLower(a[i - 2]) == asciiLower(b[j - 1]))
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    return at(n, m);
}

// The nearest form to one part: the first of the fewest slips, full names before short forms, and
// no further than a third of the part's letters (one slip at least, two at most).
std::optional<std::string_view> nearestForm(std::string_view part) {
    const std::size_t allowed = std::clamp<std::size_t>(part.size() / 3, 1, 2);
    std::optional<std::string_view> best;
    std::size_t fewest = allowed + 1;
    auto consider = [&](std::string_view form) {
        const std::size_t s = slips(part, form);
        if (s < fewest) {
            fewest = s;
            best = form;
        }
    };
    for (std::string_view name : fullNames)
        consider(name);
    for (std::string_view name : shortForms)
        consider(name);
    return best;
}

} // namespace

bool isMonthName(std::string_view text) {
    const std::vector<std::string_view> p = parts(text);
    return !p.empty() && std::all_of(p.begin(), p.end(), isOneMonth);
}

std::optional<std::string> nearestMonthName(std::string_view text) {
    const std::vector<std::string_view> p = parts(text);
    if (p.empty())
        return std::nullopt;
    std::string out;
    for (std::string_view part : p) {
        std::string_view trimmed = part;
        while (!trimmed.empty() && trimmed.front() == ' ')
            trimmed.remove_prefix(1);
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '.'))
            trimmed.remove_suffix(1);
        std::optional<std::string_view> form;
        if (isOneMonth(trimmed))
            form = trimmed;
        else
            form = nearestForm(trimmed);
        if (!form || trimmed.empty())
            return std::nullopt;
        if (!out.empty())
            out += '/';
        // A part that is a name already keeps its own letters; a slip takes the form's.
        out += isOneMonth(trimmed) ? std::string(trimmed) : std::string(*form);
    }
    return out;
}

} // namespace jov::maintain
