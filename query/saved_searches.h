#pragma once
// The searches of the Find window kept under a name in the index file itself, so that they go
// with it: the program's own table jovapp_saved_search (db/extras.h), made the first time one is
// saved, and removed with the program's other objects by jov_new_db --remove-extras. Plain C++.

#include "query/find_search.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace jov::query {

inline constexpr std::string_view savedSearchTable = "jovapp_saved_search";

struct SavedSearch {
    std::string name;
    FindSearch search;
};

// The filters of a search as the table keeps them: one line each, its kind and its value apart by
// a tab ("author\tAnn Carver", "decade\t1990", "year" for the articles without a year, "from\t100");
// a backslash, tab, line feed or carriage return inside a name written as \\, \t, \n, \r.
std::string filtersText(const FindSearch& search);
// The search of a box's text and those lines; a line it does not know is left out.
FindSearch searchOf(std::string text, std::string_view filters);

// The saved searches of the file, by name; none when it has no table of them. Throws DatabaseError.
std::vector<SavedSearch> readSavedSearches(const std::filesystem::path& file);
// Keeps the search under name (a search saved under that name, in any case, is replaced). Throws
// std::invalid_argument for a name that is empty or only blanks, DatabaseError when the file refuses.
void saveSearch(const std::filesystem::path& file, const std::string& name, const FindSearch& search);
// Gives a saved search another name; throws std::invalid_argument when the name is empty or taken by
// another saved search, std::runtime_error when none is saved under from.
void renameSavedSearch(const std::filesystem::path& file, const std::string& from, const std::string& to);
void deleteSavedSearch(const std::filesystem::path& file, const std::string& name);

} // namespace jov::query
