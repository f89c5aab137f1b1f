#include "db/word_index.h"

#include "db/connection.h"
#include "db/dataset.h"
#include "db/extras.h"
#include "db/letter_fold.h"
#include "db/sqlite_query.h"
#include "db/sqlite_statement.h"
#include "db/word_rank.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>

namespace jov {

namespace {

const std::string what(wordIndexTable);

// The engine's own tokenizers, reached through the FTS5 interface of a connection of their own: the
// index's (porter over unicode61, which cuts words to their stems), and unicode61 alone for the
// words as typed. A tokenizer object keeps a buffer, so one call at a time uses it.
class EngineTokenizer {
public:
    EngineTokenizer(const char* name, std::vector<const char*> arguments)
        : db_(Connection::inMemory(what)), arguments_(std::move(arguments)) {
        fts5_api* fts = nullptr;
        {
            Statement st;
            if (sqlite3_prepare_v2(db_, "select fts5(?1)", -1, &st.p, nullptr) == SQLITE_OK) {
                sqlite3_bind_pointer(st.p, 1, &fts, "fts5_api_ptr", nullptr);
                sqlite3_step(st.p);
            }
        }
        void* context = nullptr;
        if (!fts || fts->xFindTokenizer(fts, name, &context, &api_) != SQLITE_OK ||
            api_.xCreate(context, arguments_.data(), static_cast<int>(arguments_.size()), &tokenizer_) != SQLITE_OK)
            throw DatabaseError(what, SQLITE_ERROR,
                                std::string("the engine has no FTS5 with the ") + name + " tokenizer");
    }
    ~EngineTokenizer() { api_.xDelete(tokenizer_); }
    EngineTokenizer(const EngineTokenizer&) = delete;
    EngineTokenizer& operator=(const EngineTokenizer&) = delete;

    // The words of text with their places in it. The text is folded first, as the index's view folds
    // its texts; the places are those of the text as given. tokenizeFlags: FTS5_TOKENIZE_DOCUMENT
    // for a stored text, FTS5_TOKENIZE_QUERY (with FTS5_TOKENIZE_PREFIX) for what a query looks for.
    std::vector<WordIndexToken> tokens(std::string_view text, int tokenizeFlags) {
        std::vector<WordIndexToken> out;
        if (text.empty())
            return out;
        const FoldedText folded = foldLettersMapped(text);
        {
            const std::lock_guard lock(mutex_);
            auto collect = [](void* self, int flags, const char* token, int size, int begin, int end) {
                if (!(flags & FTS5_TOKEN_COLOCATED) && size > 0)
                    static_cast<std::vector<WordIndexToken>*>(self)->push_back(
                        {std::string(token, static_cast<std::size_t>(size)), static_cast<std::size_t>(begin),
                         static_cast<std::size_t>(end)});
                return SQLITE_OK;
            };
            api_.xTokenize(tokenizer_, &out, tokenizeFlags, folded.text.data(), static_cast<int>(folded.text.size()),
                           collect);
        }
        for (WordIndexToken& t : out) {
            t.begin = folded.origin[std::min(t.begin, folded.text.size())];
            t.end = folded.origin[std::min(t.end, folded.text.size())];
        }
        return out;
    }

private:
    Connection db_;
    std::vector<const char*> arguments_;
    fts5_tokenizer api_{};
    Fts5Tokenizer* tokenizer_ = nullptr;
    std::mutex mutex_;
};

EngineTokenizer& stems() {
    static EngineTokenizer tokenizer("porter", {"unicode61", "remove_diacritics", "2"});
    return tokenizer;
}

EngineTokenizer& words() {
    static EngineTokenizer tokenizer("unicode61", {"remove_diacritics", "2"});
    return tokenizer;
}

// The index's own statements. They use only what the engine of any program has: the view, the
// tables, replace() and FTS5, so that every program that writes the file keeps the index in step.

const std::string columns = "article_title, key_word, notes, author_name, subject";

std::string fold(const char* expr) {
    return foldLettersSql(expr);
}

// The five texts of the lines of jov_idx j, with the author and the subject of the line's codes, as
// the query window's view shows them; absent names null.
std::string foldedTexts(const char* author, const char* subject) {
    return fold("j.article_title") + ", " + fold("j.key_word") + ", " + fold("j.notes") + ", " +
           (author ? fold(author) : std::string("null")) + ", " + (subject ? fold(subject) : std::string("null"));
}

std::string contentView() {
    return "create view jovapp_words_src as select j.pk_jov_idx as pk_jov_idx, " + fold("j.article_title") +
           " as article_title, " + fold("j.key_word") + " as key_word, " + fold("j.notes") + " as notes, " +
           fold("a.author_name") + " as author_name, " + fold("s.subject") +
           " as subject from jov_idx j left join authors a on a.pk_authors = j.cod_author "
           "left join subjects s on s.pk_subjects = j.cod_subject;\n";
}

// The statement that gives the lines of jov_idx that where picks (a condition on pk_jov_idx), each
// with the five texts as the index's view gives them, for this program's statements that index many
// lines at once. A connection of the program folds them with its own function (db/word_rank.h), a
// sixth less work for the index than the view's replace(); another reads them through the view.
std::string textsOfLines(sqlite3* db, const std::string& where) {
    Statement probe;
    if (sqlite3_prepare_v2(db, "select jovapp_folded(1)", -1, &probe.p, nullptr) != SQLITE_OK)
        return "select pk_jov_idx, " + columns + " from jovapp_words_src where " + where;
    return "select j.pk_jov_idx, " + wordIndexFolded("j.article_title") + ", " + wordIndexFolded("j.key_word") + ", " +
           wordIndexFolded("j.notes") + ", " + wordIndexFolded("a.author_name") + ", " + wordIndexFolded("s.subject") +
           " from jov_idx j left join authors a on a.pk_authors = j.cod_author left join subjects s on s.pk_subjects "
           "= j.cod_subject where " +
           where;
}

// Of the lines in set (a parenthesised list or select of pk_jov_idx):
// what the index holds for them, kept aside before a change alters them;
std::string keep(const std::string& set) {
    return "delete from jovapp_words_old where pk_jov_idx in " + set + "; insert into jovapp_words_old (pk_jov_idx, " +
           columns + ") select pk_jov_idx, " + columns + " from jovapp_words_src where pk_jov_idx in " + set + "; ";
}

// that kept aside, taken out of the index after the change (when so), and forgotten;
std::string unindexKept(const std::string& set, const std::string& when = "1") {
    return "insert into jovapp_words (jovapp_words, rowid, " + columns + ") select 'delete', pk_jov_idx, " + columns +
           " from jovapp_words_old where pk_jov_idx in " + set + " and (" + when + "); ";
}
std::string forget(const std::string& set) {
    return "delete from jovapp_words_old where pk_jov_idx in " + set + "; ";
}

// their texts as they are now, put into the index (when so).
std::string index(const std::string& set, const std::string& when = "1") {
    return "insert into jovapp_words (rowid, " + columns + ") select pk_jov_idx, " + columns +
           " from jovapp_words_src where pk_jov_idx in " + set + " and (" + when + "); ";
}

// The lines of set that nothing was kept aside for: a delete of their author (or subject) that the
// engine ran inside this change, with recursive triggers on, indexed them anew without the name, and
// they are taken out as such.
std::string unindexWithoutName(const std::string& set, bool author, const std::string& when) {
    return "insert into jovapp_words (jovapp_words, rowid, " + columns + ") select 'delete', j.pk_jov_idx, " +
           (author ? foldedTexts(nullptr, "s.subject") + " from jov_idx j left join subjects s on s.pk_subjects = "
                                                         "j.cod_subject"
                   : foldedTexts("a.author_name", nullptr) + " from jov_idx j left join authors a on a.pk_authors = "
                                                             "j.cod_author") +
           " where j.pk_jov_idx in " + set +
           " and j.pk_jov_idx not in (select pk_jov_idx from jovapp_words_old) and (" + when + "); ";
}

// The triggers. Each change keeps aside, before it, what the index holds for the lines it may
// alter, read through the view while the tables still give it, and after it takes that out and puts
// in what the view gives now. So the index never reads a text it does not hold:
// - a change that the engine skips ("insert or ignore", "update or ignore" over a key in use) fires
//   no after trigger and leaves the index as it was; what it kept aside stays until the next change
//   of those lines keeps it aside afresh, and nothing else reads it;
// - a row that "replace" takes out to make room fires the delete triggers with recursive triggers on,
//   which take it out of the index then, and nothing otherwise: the insert or update that replaces it
//   kept it aside before, and takes it out after.
struct Trigger {
    std::string_view name;
    std::string timing; // "before insert on jov_idx" ...
    std::string body;
};

std::vector<Trigger> triggers() {
    const std::string lineColumns = "pk_jov_idx, article_title, key_word, notes, cod_author, cod_subject";
    const std::string lineChanged =
        "old.pk_jov_idx is not new.pk_jov_idx or old.article_title is not new.article_title "
        "or old.key_word is not new.key_word or old.notes is not new.notes or old.cod_author is not new.cod_author "
        "or old.cod_subject is not new.cod_subject";
    const std::string newLine = "(new.pk_jov_idx)", oldLine = "(old.pk_jov_idx)",
                      bothLines = "(old.pk_jov_idx, new.pk_jov_idx)";
    std::vector<Trigger> t = {
        {wordIndexTriggers[0], "before insert on jov_idx", keep(newLine)},
        {wordIndexTriggers[1], "after insert on jov_idx", unindexKept(newLine) + forget(newLine) + index(newLine)},
        {wordIndexTriggers[2], "before delete on jov_idx", keep(oldLine)},
        {wordIndexTriggers[3], "after delete on jov_idx", unindexKept(oldLine) + forget(oldLine)},
        // An edit that leaves every indexed value as it was (the table dataset writes every column)
        // leaves the index alone.
        {wordIndexTriggers[4], "before update of " + lineColumns + " on jov_idx", keep(bothLines)},
        {wordIndexTriggers[5], "after update of " + lineColumns + " on jov_idx",
         unindexKept(bothLines, lineChanged) + index(newLine, lineChanged) + forget(bothLines)},
    };
    // A name changed, a key changed (its lines and those of the new key change names), a name added
    // (the lines of its key, if any, get it) or deleted (its lines lose it).
    for (const bool author : {true, false}) {
        const std::size_t first = author ? 6 : 12;
        const std::string table = author ? "authors" : "subjects";
        const std::string key = author ? "pk_authors" : "pk_subjects";
        const std::string name = author ? "author_name" : "subject";
        const std::string code = author ? "cod_author" : "cod_subject";
        const auto lines = [&](const std::string& keys) {
            return "(select pk_jov_idx from jov_idx where " + code + " in (" + keys + "))";
        };
        const std::string newKey = lines("new." + key), oldKey = lines("old." + key),
                          bothKeys = lines("old." + key + ", new." + key);
        const std::string changed = "old." + key + " is not new." + key + " or old." + name + " is not new." + name;
        t.push_back({wordIndexTriggers[first], "before insert on " + table, keep(newKey)});
        t.push_back({wordIndexTriggers[first + 1], "after insert on " + table,
                     unindexWithoutName(newKey, author, "1") + unindexKept(newKey) + forget(newKey) + index(newKey)});
        t.push_back({wordIndexTriggers[first + 2], "before delete on " + table, keep(oldKey)});
        t.push_back({wordIndexTriggers[first + 3], "after delete on " + table,
                     unindexKept(oldKey) + forget(oldKey) + index(oldKey)});
        t.push_back(
            {wordIndexTriggers[first + 4], "before update of " + key + ", " + name + " on " + table, keep(bothKeys)});
        t.push_back({wordIndexTriggers[first + 5], "after update of " + key + ", " + name + " on " + table,
                     unindexWithoutName(bothKeys, author, changed) + unindexKept(bothKeys, changed) +
                         index(bothKeys, changed) + forget(bothKeys)});
    }
    return t;
}

std::string createTrigger(const Trigger& t) {
    return "create trigger " + std::string(t.name) + " " + t.timing + " begin " + t.body + "end;\n";
}

// The triggers an import sets aside: those of an insert.
bool isInsertTrigger(std::string_view name) {
    return name.ends_with("_bi") || name.ends_with("_ai");
}

// The names an older program gave its triggers.
constexpr std::string_view olderTriggers[] = {"jovapp_words_ai", "jovapp_words_ad", "jovapp_words_au",
                                              "jovapp_words_author", "jovapp_words_subject"};

// The index, its view, its table of kept texts and its triggers, made anew: what is left of an
// older or broken index goes first.
std::string wordIndexDdl() {
    std::string ddl;
    for (std::string_view trigger : olderTriggers)
        ddl += "drop trigger if exists " + std::string(trigger) + ";\n";
    for (std::string_view trigger : wordIndexTriggers)
        ddl += "drop trigger if exists " + std::string(trigger) + ";\n";
    ddl += "drop table if exists jovapp_words;\n"
           "drop view if exists jovapp_words_src;\n"
           "drop table if exists jovapp_words_old;\n";
    ddl += contentView();
    ddl += "create table jovapp_words_old (pk_jov_idx integer primary key, " + columns + ");\n";
    ddl += "create virtual table jovapp_words using fts5(" + columns +
           ", content = 'jovapp_words_src', content_rowid = 'pk_jov_idx', columnsize = 0, "
           "tokenize = 'porter unicode61 remove_diacritics 2');\n";
    for (const Trigger& t : triggers())
        ddl += createTrigger(t);
    return ddl;
}

// Two views of the index's words: each word with the number of lines that hold it, and each place of a
// word, by line, column and word of the column.
const std::string vocabularyDdl = "drop table if exists jovapp_words_vocab;\n"
                                  "drop table if exists jovapp_words_places;\n"
                                  "create virtual table jovapp_words_vocab using fts5vocab(jovapp_words, row);\n"
                                  "create virtual table jovapp_words_places using fts5vocab(jovapp_words, instance);\n";

// The tables the engine keeps the index in: an external content index with no column sizes has these
// three.
constexpr std::string_view shadowTables[] = {"jovapp_words_data", "jovapp_words_idx", "jovapp_words_config"};

// Steps a statement that yields at most one value; the value of its first column, or null.
struct OneValue {
    bool null = true;
    std::int64_t number = 0;
    std::string text;
};

OneValue oneValue(sqlite3* db, const std::string& q) {
    Query query(db, q, what);
    OneValue v;
    if (query.step()) {
        if (auto t = query.text(0)) {
            v.null = false;
            v.number = query.integer(0);
            v.text = *t;
        }
        query.run();
    }
    return v;
}

bool schemaHas(sqlite3* db, std::string_view type, std::string_view name) {
    Query q(db, "select 1 from main.sqlite_schema where type = ?1 and name = ?2", what);
    q.bind(type).bind(name);
    const bool found = q.step();
    if (found)
        q.run();
    return found;
}

constexpr std::string_view unavailable = "Words cannot be used on this file: ";

// Why the file cannot have a word index, or empty when it can.
std::string unavailability(sqlite3* db) {
    if (!schemaHas(db, "table", "jov_idx"))
        return std::string(unavailable) + "it has no table jov_idx.";
    const OneValue key = oneValue(db, "select ifnull(type, '') from pragma_table_info('jov_idx') "
                                      "where name = 'pk_jov_idx' collate nocase and pk > 0");
    const OneValue keys = oneValue(db, "select count(*) from pragma_table_info('jov_idx') where pk > 0");
    const bool rowKeyIndex = !oneValue(db, "select 1 from pragma_index_list('jov_idx') where origin = 'pk'").null;
    if (key.null)
        return std::string(unavailable) + "pk_jov_idx is not the key of jov_idx, and the word index needs it as the "
                                          "table's integer row key (\"integer primary key\").";
    if (!equalsNoCase(key.text, "integer"))
        return std::string(unavailable) + "the key pk_jov_idx of jov_idx is declared " +
               (key.text.empty() ? "without a type" : key.text) +
               ", where the word index needs the table's integer row key (\"integer primary key\").";
    if (keys.number != 1 || rowKeyIndex)
        return std::string(unavailable) + "the key pk_jov_idx of jov_idx is not the table's row id (it is " +
               (keys.number != 1 ? "one of several key columns" : "declared \"desc\", or the table \"without rowid\"") +
               "), which the word index needs.";
    return {};
}

WordIndexLookup lookupOf(sqlite3* db) {
    Statement st;
    const bool showsKey =
        sqlite3_prepare_v2(db, "select pk_jov_idx from v_jov_idx limit 0", -1, &st.p, nullptr) == SQLITE_OK;
    return showsKey ? WordIndexLookup::ByKey : WordIndexLookup::ByTexts;
}

// The engine's varint, as FTS5 writes its records: seven bits a byte, the high bit set on all but the
// last, and a ninth byte of eight bits.
bool readVarint(const unsigned char*& p, const unsigned char* end, std::uint64_t& v) {
    v = 0;
    for (int i = 0; i < 9; ++i) {
        if (p == end)
            return false;
        const unsigned char b = *p++;
        if (i == 8) {
            v = (v << 8) | b;
            return true;
        }
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80))
            return true;
    }
    return true;
}

// The number of lines the index's record of averages counts (its first number, before one total of
// words for each column), or why it cannot be read.
std::optional<std::int64_t> averagedLines(sqlite3* db, std::string& why) {
    Query q(db, "select block from jovapp_words_data where id = 1", what);
    if (!q.step()) {
        why = "its record of averages is missing";
        return std::nullopt;
    }
    // A new index that never held a line keeps an empty record.
    if (sqlite3_column_type(q.get(), 0) != SQLITE_NULL && sqlite3_column_bytes(q.get(), 0) == 0) {
        q.run();
        return 0;
    }
    const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(q.get(), 0));
    const unsigned char* end = p + sqlite3_column_bytes(q.get(), 0);
    std::uint64_t lines = 0;
    bool sound = p && readVarint(p, end, lines);
    for (std::size_t c = 0; sound && c < std::size(wordIndexColumns); ++c) {
        std::uint64_t words = 0;
        sound = readVarint(p, end, words);
    }
    q.run();
    if (!sound || p != end || lines > static_cast<std::uint64_t>(INT64_MAX)) {
        why = "its record of averages is damaged";
        return std::nullopt;
    }
    return static_cast<std::int64_t>(lines);
}

// Whether the index finds the first and the last line that have a word by one of their words; empty
// when it does, else why not. Of a line's words the one whose stem sorts last is looked for, since the
// index keeps its words in that order and a damage to its lists of where each word begins loses the
// later ones first. The word goes to the index as typed, and the index cuts it to its stem.
std::string probe(sqlite3* db) {
    for (const char* order : {"asc", "desc"}) {
        Query lines(
            db, "select pk_jov_idx, " + columns + " from jovapp_words_src order by pk_jov_idx " + order + " limit 8",
            what);
        std::optional<std::pair<std::int64_t, std::string>> found;
        std::string last;
        while (!found && lines.step())
            for (int c = 1; c <= 5; ++c)
                if (auto text = lines.text(c)) {
                    const std::vector<WordIndexToken> plain = words().tokens(*text, FTS5_TOKENIZE_DOCUMENT);
                    const std::vector<WordIndexToken> stemmed = stems().tokens(*text, FTS5_TOKENIZE_DOCUMENT);
                    for (std::size_t i = 0; i < plain.size() && i < stemmed.size(); ++i)
                        if (stemmed[i].word > last) {
                            last = stemmed[i].word;
                            found = {lines.integer(0), plain[i].word};
                        }
                }
        if (!found)
            return {};
        lines.run();
        Query match(db, "select count(*) from jovapp_words where jovapp_words match ?1 and rowid = ?2", what);
        match.bind("\"" + found->second + "\"").bind(found->first);
        if (!match.step() || match.integer(0) != 1)
            return "it does not find the line of pk_jov_idx " + std::to_string(found->first) + " by its word \"" +
                   found->second + "\"";
        match.run();
    }
    return {};
}

// A table whose own tables are damaged cannot even be dropped: the engine reads them to open it. Its
// tables are given the rows of a new, empty index of the same kind, made in memory, so that the
// engine opens it again and the build can drop it.
void mendShadowTables(sqlite3* db) {
    Connection fresh = Connection::inMemory(what);
    fresh.exec("create virtual table jovapp_fresh using fts5(" + columns +
               ", content = 'x', columnsize = 0, tokenize = 'porter unicode61 remove_diacritics 2')");
    for (std::string_view table : shadowTables) {
        const std::string suffix(table.substr(wordIndexTable.size()));
        if (!schemaHas(db, "table", table)) {
            Query made(fresh, "select sql from sqlite_schema where name = ?1", what);
            made.bind("jovapp_fresh" + suffix);
            if (!made.step())
                throw DatabaseError(what, SQLITE_ERROR, "the engine makes no table " + std::string(table));
            std::string sql = *made.text(0);
            made.run();
            sql.replace(sql.find("jovapp_fresh"), std::string_view("jovapp_fresh").size(), wordIndexTable);
            exec(db, sql, what);
        }
        exec(db, "delete from " + std::string(table), what);
        Query rows(fresh, "select * from jovapp_fresh" + suffix, what);
        const int n = sqlite3_column_count(rows.get());
        std::string insert = "insert into " + std::string(table) + " values (";
        for (int c = 0; c < n; ++c)
            insert += (c ? ", ?" : "?") + std::to_string(c + 1);
        insert += ")";
        while (rows.step()) {
            Statement st;
            prepareStatement(db, insert, st, what, fileOf(db));
            for (int c = 0; c < n; ++c)
                sqlite3_bind_value(st.p, c + 1, sqlite3_column_value(rows.get(), c));
            if (int rc = sqlite3_step(st.p); rc != SQLITE_DONE)
                throwEngineError(what, db, rc, fileOf(db), insert);
        }
    }
}

// Drops the index's table, mending its own tables first when the engine cannot open it.
void dropIndexTable(sqlite3* db) {
    if (!schemaHas(db, "table", wordIndexTable))
        return;
    {
        Transaction attempt(db, what, Transaction::Kind::Savepoint);
        try {
            exec(db, "drop table jovapp_words", what);
            attempt.commit();
            return;
        } catch (const DatabaseError&) {
            // rolled back as the guard goes
        }
    }
    mendShadowTables(db);
    exec(db, "drop table jovapp_words", what);
}

// Distances between words, counted in characters.
std::u32string letters(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += c;
        i += n;
    }
    return out;
}

// The edit distance of a and b, a swap of two neighbouring letters counting as one edit; with
// prefixOfB, the least distance of a from any beginning of b.
std::size_t editDistance(const std::u32string& a, const std::u32string& b, bool prefixOfB = false) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    if (!prefixOfB)
        return d[n][m];
    std::size_t best = d[n][0];
    for (std::size_t j = 1; j <= m; ++j)
        best = std::min(best, d[n][j]);
    return best;
}

std::size_t allowedEdits(const std::u32string& word) {
    return word.size() >= 8 ? 2 : 1;
}

// The next string after every string that begins with prefix.
std::string pastPrefix(std::string prefix) {
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF)
        prefix.pop_back();
    if (!prefix.empty())
        prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    return prefix;
}

// The first character of word, in UTF-8, and the one after it.
std::pair<std::string, std::string> firstTwoCharacters(std::string_view word) {
    auto length = [](unsigned char b) -> std::size_t { return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; };
    if (word.empty())
        return {};
    const std::size_t one = std::min(word.size(), length(static_cast<unsigned char>(word[0])));
    const std::string_view rest = word.substr(one);
    const std::size_t two = rest.empty() ? 0 : std::min(rest.size(), length(static_cast<unsigned char>(rest[0])));
    return {std::string(word.substr(0, one)), std::string(rest.substr(0, two))};
}

// How the texts spell term: of the places that the vocabulary gives for it, the word most of them
// show, as those texts write it (in lower case where it is plain ASCII), with the word as typed
// (no stem) beside it.
struct Spelling {
    std::string shown;
    std::string word;
};

std::optional<Spelling> commonestSpelling(sqlite3* db, const std::string& term) {
    // The texts as stored, read through the tables rather than the view, which folds them.
    Query places(db,
                 "select v.col, v.offset, j.article_title, j.key_word, j.notes, a.author_name, s.subject from "
                 "(select doc, col, offset from jovapp_words_places where term = ?1 limit 60) v "
                 "join jov_idx j on j.pk_jov_idx = v.doc left join authors a on a.pk_authors = j.cod_author "
                 "left join subjects s on s.pk_subjects = j.cod_subject",
                 what);
    places.bind(term);
    std::map<std::string, std::map<std::string, int>> counts; // word as typed -> spelling -> places
    while (places.step()) {
        const std::string column = places.text(0).value_or("");
        const auto c =
            std::find(std::begin(wordIndexColumns), std::end(wordIndexColumns), column) - std::begin(wordIndexColumns);
        const std::int64_t offset = places.integer(1);
        if (c >= 5)
            continue;
        const std::string text = places.text(2 + static_cast<int>(c)).value_or("");
        const std::vector<WordIndexToken> spans = words().tokens(text, FTS5_TOKENIZE_DOCUMENT);
        if (offset < 0 || static_cast<std::size_t>(offset) >= spans.size())
            continue;
        const WordIndexToken& t = spans[static_cast<std::size_t>(offset)];
        std::string shown = text.substr(t.begin, t.end - t.begin);
        if (std::all_of(shown.begin(), shown.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
            for (char& ch : shown)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        ++counts[t.word][shown];
    }
    std::optional<Spelling> best;
    int most = 0;
    for (const auto& [word, spellings] : counts) {
        int all = 0;
        for (const auto& [shown, n] : spellings)
            all += n;
        if (all <= most)
            continue;
        most = all;
        const auto commonest = std::max_element(spellings.begin(), spellings.end(),
                                                [](const auto& x, const auto& y) { return x.second < y.second; });
        best = Spelling{commonest->first, word};
    }
    return best;
}

} // namespace

std::vector<std::string> wordIndexTokens(std::string_view text, bool prefix) {
    std::vector<std::string> out;
    for (WordIndexToken& t : stems().tokens(text, FTS5_TOKENIZE_QUERY | (prefix ? FTS5_TOKENIZE_PREFIX : 0)))
        out.push_back(std::move(t.word));
    return out;
}

std::vector<WordIndexToken> wordIndexTokenSpans(std::string_view text) {
    return stems().tokens(text, FTS5_TOKENIZE_DOCUMENT);
}

std::vector<WordIndexToken> wordIndexWordSpans(std::string_view text) {
    return words().tokens(text, FTS5_TOKENIZE_DOCUMENT);
}

std::string groupedCount(std::int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return (n < 0 ? "-" : "") + digits;
}

WordIndexCheck checkWordIndex(sqlite3* db) {
    WordIndexCheck check;
    check.lookup = lookupOf(db);
    check.reason = unavailability(db);
    if (!check.reason.empty()) {
        check.state = WordIndexCheck::State::Unavailable;
        return check;
    }
    const int version = extraVersion(db, wordIndexTable);
    if (version > wordIndexVersion) {
        check.state = WordIndexCheck::State::Unavailable;
        check.reason = std::string(unavailable) + "its word index was made by a newer program (version " +
                       std::to_string(version) + "; this one knows version " + std::to_string(wordIndexVersion) + ").";
        return check;
    }
    if (!schemaHas(db, "table", wordIndexTable))
        return check;
    std::string why;
    auto add = [&](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };
    if (version < wordIndexVersion)
        add(version == 0 ? "the file does not record it" : "an older program made it");
    if (extraVersion(db, wordIndexVocabulary) != wordIndexVocabularyVersion)
        add("the file does not record its vocabulary");
    const std::pair<std::string_view, std::string_view> objects[] = {
        {"view", wordIndexContent}, {"table", wordIndexPending}, {"table", wordIndexVocabulary},
        {"table", wordIndexPlaces}, {"table", shadowTables[0]},  {"table", shadowTables[1]},
        {"table", shadowTables[2]}};
    bool whole = version == wordIndexVersion;
    for (const auto& [type, name] : objects)
        if (!schemaHas(db, type, name)) {
            add("its " + std::string(type) + " " + std::string(name) + " is missing");
            whole = false;
        }
    if (version == wordIndexVersion)
        for (std::string_view trigger : wordIndexTriggers)
            if (!schemaHas(db, "trigger", trigger))
                add("its trigger " + std::string(trigger) + " is missing");
    // Only an index of this version, with all of its tables, is read: an older one, or one with a
    // table gone, is made again whatever it holds.
    if (whole) {
        try {
            std::string damage;
            const std::optional<std::int64_t> indexed = averagedLines(db, damage);
            const std::int64_t lines = oneValue(db, "select count(*) from jov_idx").number;
            if (!indexed)
                add(damage);
            else if (*indexed != lines)
                add("it holds " + groupedCount(*indexed) + " lines and jov_idx " + groupedCount(lines));
            else if (std::string lost = probe(db); !lost.empty())
                add(lost);
        } catch (const DatabaseError& e) {
            // A lock held by another program is no damage: the caller hears of it.
            const int primary = e.code() & 0xff;
            if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
                throw;
            add("it cannot be read (" + e.message() + ")");
        }
    }
    check.state = why.empty() ? WordIndexCheck::State::Sound : WordIndexCheck::State::Stale;
    if (!why.empty())
        check.reason = "The word index is out of step with the index: " + why + ".";
    return check;
}

WordIndexBuild buildWordIndex(sqlite3* db, const WordIndexProgress& progress) {
    if (std::string reason = unavailability(db); !reason.empty())
        throw std::runtime_error(reason);
    Transaction build(db, what);
    dropIndexTable(db);
    remakeExtra(db, wordIndexTable, wordIndexVersion, wordIndexDdl());
    remakeExtra(db, wordIndexVocabulary, wordIndexVocabularyVersion, vocabularyDdl);
    const std::int64_t total = oneValue(db, "select count(*) from jov_idx").number;
    // In batches of rowids, so that progress is told and a cancel is heard while it builds.
    constexpr std::int64_t batch = 8192;
    Statement fill;
    const std::string fillText =
        "insert into jovapp_words (rowid, " + columns + ") " + textsOfLines(db, "pk_jov_idx between ?1 and ?2");
    prepareStatement(db, fillText, fill, what, fileOf(db));
    Statement bound;
    const std::string boundText = "select pk_jov_idx from jov_idx where pk_jov_idx >= ?1 order by pk_jov_idx "
                                  "limit 1 offset " +
                                  std::to_string(batch - 1);
    prepareStatement(db, boundText, bound, what, fileOf(db));
    std::int64_t done = 0;
    std::int64_t lower = INT64_MIN;
    for (bool more = true; more;) {
        sqlite3_reset(bound.p);
        sqlite3_bind_int64(bound.p, 1, lower);
        const int rc = sqlite3_step(bound.p);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throwEngineError(what, db, rc, fileOf(db), boundText);
        const std::int64_t upper = rc == SQLITE_ROW ? sqlite3_column_int64(bound.p, 0) : INT64_MAX;
        more = upper != INT64_MAX;
        sqlite3_reset(fill.p);
        sqlite3_bind_int64(fill.p, 1, lower);
        sqlite3_bind_int64(fill.p, 2, upper);
        if (int filled = sqlite3_step(fill.p); filled != SQLITE_DONE)
            throwEngineError(what, db, filled, fileOf(db), fillText);
        done += sqlite3_changes64(db);
        lower = upper + (more ? 1 : 0);
        if (progress && !progress(done, total))
            return WordIndexBuild::Cancelled;
    }
    build.commit();
    return WordIndexBuild::Built;
}

namespace {

// The index's triggers that which picks, as the file holds them, to be put back as they were; none
// when the file holds no index of this version or lacks one of them.
std::vector<std::pair<std::string, std::string>> triggersToSetAside(sqlite3* db, bool (*which)(std::string_view),
                                                                    std::size_t expected) {
    std::vector<std::pair<std::string, std::string>> aside;
    if (extraVersion(db, wordIndexTable) != wordIndexVersion || !schemaHas(db, "table", wordIndexTable))
        return aside;
    for (std::string_view trigger : wordIndexTriggers) {
        if (!which(trigger))
            continue;
        Query q(db, "select sql from main.sqlite_schema where type = 'trigger' and name = ?1", what);
        q.bind(trigger);
        if (q.step()) {
            aside.emplace_back(trigger, q.text(0).value_or(""));
            q.run();
        }
    }
    if (aside.size() != expected)
        aside.clear();
    return aside;
}

bool isNameDeleteTrigger(std::string_view name) {
    return (name.starts_with("jovapp_words_author_") || name.starts_with("jovapp_words_subject_")) &&
           (name.ends_with("_bd") || name.ends_with("_ad"));
}

} // namespace

void WordIndexAddition::setAside(sqlite3* db) {
    aside_ = triggersToSetAside(db, isInsertTrigger, 6);
    if (aside_.empty())
        return;
    const OneValue highest = oneValue(db, "select max(pk_jov_idx) from jov_idx");
    highest_ = highest.null ? INT64_MIN : highest.number;
    // Older lines whose author or subject code lies above every key: the run's new names take the
    // next keys, and give those lines a name they did not have.
    exec(db,
         "delete from jovapp_words_old; insert into jovapp_words_old (pk_jov_idx, " + columns +
             ") select pk_jov_idx, " + columns +
             " from jovapp_words_src where pk_jov_idx in (select pk_jov_idx from jov_idx where cod_author > "
             "ifnull((select max(pk_authors) from authors), -9223372036854775807) or cod_subject > "
             "ifnull((select max(pk_subjects) from subjects), -9223372036854775807))",
         what);
    for (const auto& [name, sql] : aside_)
        exec(db, "drop trigger " + name, what);
}

void WordIndexAddition::indexAdded(sqlite3* db, const std::string& addedLines) {
    if (aside_.empty())
        return;
    exec(db,
         unindexKept("(select pk_jov_idx from jovapp_words_old)") + index("(select pk_jov_idx from jovapp_words_old)") +
             "delete from jovapp_words_old;",
         what);
    Statement added;
    const std::string addedText =
        "insert into jovapp_words (rowid, " + columns + ") " +
        textsOfLines(db, addedLines.empty() ? std::string("pk_jov_idx > ?1") : "pk_jov_idx in (" + addedLines + ")");
    prepareStatement(db, addedText, added, what, fileOf(db));
    if (addedLines.empty())
        sqlite3_bind_int64(added.p, 1, highest_);
    // The new lines' words gathered in memory whole before they are written, rather than a megabyte
    // at a time: a quarter less work for a large run. The setting is the index's own, and goes back.
    const OneValue hashSize = oneValue(db, "select v from jovapp_words_config where k = 'hashsize'");
    exec(db, "insert into jovapp_words (jovapp_words, rank) values ('hashsize', 67108864)", what);
    if (int rc = sqlite3_step(added.p); rc != SQLITE_DONE)
        throwEngineError(what, db, rc, fileOf(db), addedText);
    Query restore(db, "insert into jovapp_words (jovapp_words, rank) values ('hashsize', ?1)", what);
    restore.bind(hashSize.null ? std::int64_t{1048576} : hashSize.number).run();
    for (const auto& [name, sql] : aside_)
        exec(db, sql, what);
    aside_.clear();
}

void addRowsKeepingWordIndex(sqlite3* db, const std::function<void()>& addRows) {
    Transaction step(db, what, Transaction::Kind::Savepoint);
    WordIndexAddition addition;
    addition.setAside(db);
    addRows();
    addition.indexAdded(db);
    step.commit();
}

void removeRowsKeepingWordIndex(sqlite3* db, const std::function<void()>& removeRows) {
    const auto aside = triggersToSetAside(db, isNameDeleteTrigger, 4);
    if (aside.empty()) {
        removeRows();
        return;
    }
    Transaction step(db, what, Transaction::Kind::Savepoint);
    // The names removed, as they were: a line whose name goes is taken out of the index with it.
    exec(db,
         "create temp table jovapp_words_gone (kind, key, name);"
         "create temp trigger jovapp_words_gone_author after delete on main.authors begin "
         "insert into jovapp_words_gone values ('a', old.pk_authors, old.author_name); end;"
         "create temp trigger jovapp_words_gone_subject after delete on main.subjects begin "
         "insert into jovapp_words_gone values ('s', old.pk_subjects, old.subject); end;",
         what);
    for (const auto& [name, sql] : aside)
        exec(db, "drop trigger " + name, what);
    removeRows();
    const std::string lost = "(select j.pk_jov_idx from jov_idx j where j.cod_author in (select key from "
                             "temp.jovapp_words_gone where kind = 'a') or j.cod_subject in (select key from "
                             "temp.jovapp_words_gone where kind = 's'))";
    const char* const hadAuthor = "ifnull((select g.name from temp.jovapp_words_gone g where g.kind = 'a' and g.key = "
                                  "j.cod_author), a.author_name)";
    const char* const hadSubject =
        "ifnull((select g.name from temp.jovapp_words_gone g where g.kind = 's' and g.key = j.cod_subject), s.subject)";
    exec(db,
         "insert into jovapp_words (jovapp_words, rowid, " + columns + ") select 'delete', j.pk_jov_idx, " +
             foldedTexts(hadAuthor, hadSubject) +
             " from jov_idx j left join authors a on a.pk_authors = j.cod_author left join subjects s on "
             "s.pk_subjects = j.cod_subject where j.pk_jov_idx in " +
             lost + "; " + index(lost) +
             "drop trigger temp.jovapp_words_gone_author; drop trigger temp.jovapp_words_gone_subject; "
             "drop table temp.jovapp_words_gone;",
         what);
    for (const auto& [name, sql] : aside)
        exec(db, sql, what);
    step.commit();
}

WordIndexLookupOfWord lookUpWord(sqlite3* db, std::string_view typed) {
    WordIndexLookupOfWord out;
    const std::vector<WordIndexToken> plain = wordIndexWordSpans(typed);
    const std::vector<std::string> stem = wordIndexTokens(typed);
    if (plain.size() != 1 || stem.size() != 1)
        return out;
    const std::string& word = plain.front().word;
    const std::string& term = stem.front();
    Query held(db, "select 1 from jovapp_words_vocab where term = ?1 limit 1", what);
    held.bind(term);
    if (held.step()) {
        held.run();
        out.held = true;
        return out;
    }
    const std::u32string word32 = letters(word), term32 = letters(term);
    if (word32.size() < 3)
        return out;
    // The terms that begin as the word does, or with its second letter (a letter typed before the
    // first, or the first two swapped); a typo in the first letter itself is not looked for.
    struct Candidate {
        std::string term;
        bool near = false; // the stems are near enough alone
        std::int64_t lines = 0;
    };
    std::vector<Candidate> candidates;
    const auto [first, second] = firstTwoCharacters(term);
    std::vector<std::string> prefixes = {first};
    if (!second.empty() && second != first)
        prefixes.push_back(second);
    for (const std::string& prefix : prefixes) {
        Query terms(db, "select term, doc from jovapp_words_vocab where term >= ?1 and term < ?2", what);
        terms.bind(prefix).bind(pastPrefix(prefix));
        while (terms.step()) {
            std::string t = terms.text(0).value_or("");
            if (std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.term == t; }))
                continue;
            const std::u32string t32 = letters(t);
            const bool near = editDistance(term32, t32) <= allowedEdits(t32);
            // A spelling of the term begins with it, give or take the letter a stem changes: the
            // word typed is near a spelling only when the term is near a beginning of it.
            if (near || (t32.size() >= 2 && editDistance(t32, word32, true) <= 2))
                candidates.push_back({std::move(t), near, terms.integer(1)});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.lines > b.lines; });
    constexpr std::size_t looked = 8, offered = 3;
    for (std::size_t i = 0; i < candidates.size() && i < looked && out.alternatives.size() < offered; ++i) {
        const std::optional<Spelling> spelling = commonestSpelling(db, candidates[i].term);
        if (!spelling)
            continue;
        const std::u32string spelled = letters(spelling->word);
        if (candidates[i].near || editDistance(word32, spelled) <= allowedEdits(spelled))
            out.alternatives.push_back({spelling->shown, candidates[i].lines});
    }
    return out;
}

} // namespace jov
