// Saved searches in the program's own table of the index file: kept with their words and chips,
// renamed and deleted, refused on a file that cannot take them, and removed with the program's
// other objects.
#include "db/database_error.h"
#include "db/extras.h"
#include "db/schema.h"
#include "query/saved_searches.h"
#include "tests/common/sql_file.h"
#include "tests/common/temp_workdir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace jov::query;

TEST(SavedSearchFilters, EveryChipAndTheRangeReadBackAsTheyWere) {
    const FindSearch searches[] = {
        {},
        {"lathe \"dividing head\" -clock"},
        {"",
         {FindChip::author("Ann\tCarver\\n"), FindChip::subject("Two\nlines\r"), FindChip::decade(1990),
          FindChip::year(1994), FindChip::year(std::nullopt), FindChip::author(std::nullopt),
          FindChip::subject(std::nullopt), FindChip::decade(-10)},
         3,
         250},
        {"x", {}, std::nullopt, 7},
    };
    for (const FindSearch& s : searches)
        EXPECT_EQ(searchOf(s.text, filtersText(s)), s) << filtersText(s);
    // Lines another program wrote that this one does not know are left out.
    EXPECT_EQ(searchOf("", "author\tAnn\ncolour\tred\nyear\tnineteen\nfrom\t5\n"),
              (FindSearch{"", {FindChip::author("Ann")}, 5, std::nullopt}));
}

TEST(SavedSearches, KeptRenamedAndDeletedInTheFile) {
    jov::test::TempWorkdir dir;
    const auto file = dir.file("JOV_idx.db");
    jov::createIndexDatabase(file);
    EXPECT_TRUE(readSavedSearches(file).empty()) << "a file without the table has none";
    const FindSearch lathes{"lathe", {FindChip::author("Ann")}, 10, 20};
    saveSearch(file, "Lathes", lathes);
    saveSearch(file, "Clocks", {"clock"});
    std::vector<SavedSearch> saved = readSavedSearches(file);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].name, "Clocks");
    EXPECT_EQ(saved[1].name, "Lathes");
    EXPECT_EQ(saved[1].search, lathes);
    EXPECT_EQ(jov::test::querySql(file, "select version from jovapp_schema where object = 'jovapp_saved_search'"), "1");

    // The same name in another case replaces it.
    saveSearch(file, "LATHES", {"lathe chuck"});
    saved = readSavedSearches(file);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].search.text, "lathe chuck");

    EXPECT_THROW(renameSavedSearch(file, "Clocks", "lathes"), std::invalid_argument) << "taken";
    EXPECT_THROW(saveSearch(file, "  ", {}), std::invalid_argument);
    EXPECT_THROW(renameSavedSearch(file, "Gone", "Other"), std::runtime_error);
    renameSavedSearch(file, "Clocks", "clocks"); // a new case of its own name
    renameSavedSearch(file, "clocks", "Escapements");
    deleteSavedSearch(file, "LATHES");
    saved = readSavedSearches(file);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "Escapements");
    EXPECT_EQ(saved[0].search.text, "clock");

    // jov_new_db --remove-extras takes the table away with the program's other objects.
    const std::vector<jov::RemovedExtra> removed = jov::removeExtras(file);
    EXPECT_TRUE(std::any_of(removed.begin(), removed.end(),
                            [](const jov::RemovedExtra& r) { return r.name == "jovapp_saved_search"; }));
    EXPECT_TRUE(readSavedSearches(file).empty());
}

TEST(SavedSearches, ALockedFileRefusesTheSaveAndKeepsWhatItHeld) {
    jov::test::TempWorkdir dir;
    const auto file = dir.file("JOV_idx.db");
    jov::createIndexDatabase(file);
    saveSearch(file, "First", {"one"});
    {
        jov::test::FileLock lock(file);
        EXPECT_THROW(saveSearch(file, "Second", {"two"}), jov::DatabaseError);
        EXPECT_THROW(deleteSavedSearch(file, "First"), jov::DatabaseError);
    }
    const std::vector<SavedSearch> saved = readSavedSearches(file);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "First");
}

} // namespace
