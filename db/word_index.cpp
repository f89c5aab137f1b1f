#include "db/word_index.h"

#include "db/dataset.h"
#include "db/extras.h"
#include "db/sqlite_statement.h"

#include <cstdint>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>

namespace jov {

namespace {

// The tokenizer of the index, as the table declares it and as the query's words are split by it.
constexpr std::string_view tokenizerName = "unicode61";
constexpr const char* tokenizerArguments[] = {"remove_diacritics", "2"};

std::filesystem::path fileOf(sqlite3* db) {
    const char* name = sqlite3_db_filename(db, "main");
    return name ? name : "";
}

const std::string what(wordIndexTable);

// The engine's unicode61 tokenizer, reached through the FTS5 interface of a connection of its own.
// The tokenizer object keeps a buffer, so one call at a time uses it.
class EngineTokenizer {
public:
    EngineTokenizer() {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK)
            throw DatabaseError(what, SQLITE_ERROR, "the engine cannot open a memory database");
        fts5_api* fts = nullptr;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, "select fts5(?1)", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_pointer(st, 1, &fts, "fts5_api_ptr", nullptr);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
        void* context = nullptr;
        if (!fts || fts->xFindTokenizer(fts, std::string(tokenizerName).c_str(), &context, &api_) != SQLITE_OK ||
            api_.xCreate(context, const_cast<const char**>(tokenizerArguments), 2, &tokenizer_) != SQLITE_OK) {
            sqlite3_close(db_);
            throw DatabaseError(what, SQLITE_ERROR, "the engine has no FTS5 with the unicode61 tokenizer");
        }
    }
    ~EngineTokenizer() {
        api_.xDelete(tokenizer_);
        sqlite3_close(db_);
    }
    EngineTokenizer(const EngineTokenizer&) = delete;
    EngineTokenizer& operator=(const EngineTokenizer&) = delete;

    // tokenizeFlags: FTS5_TOKENIZE_DOCUMENT for a stored text, FTS5_TOKENIZE_QUERY (with FTS5_TOKENIZE_PREFIX)
    // for what a query looks for.
    std::vector<WordIndexToken> tokens(std::string_view text, int tokenizeFlags) {
        std::vector<WordIndexToken> out;
        if (text.empty())
            return out;
        const std::lock_guard lock(mutex_);
        auto collect = [](void* self, int flags, const char* token, int size, int begin, int end) {
            if (!(flags & FTS5_TOKEN_COLOCATED) && size > 0)
                static_cast<std::vector<WordIndexToken>*>(self)->push_back(
                    {std::string(token, static_cast<std::size_t>(size)), static_cast<std::size_t>(begin),
                     static_cast<std::size_t>(end)});
            return SQLITE_OK;
        };
        api_.xTokenize(tokenizer_, &out, tokenizeFlags, text.data(), static_cast<int>(text.size()), collect);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
    fts5_tokenizer api_{};
    Fts5Tokenizer* tokenizer_ = nullptr;
    std::mutex mutex_;
};

// The five texts of the lines that where selects, as the view shows them: the author and the
// subject through the line's codes.
std::string indexLines(std::string_view where) {
    return "insert into jovapp_words (rowid, article_title, key_word, notes, author_name, subject) "
           "select j.pk_jov_idx, j.article_title, j.key_word, j.notes, "
           "(select a.author_name from authors a where a.pk_authors = j.cod_author), "
           "(select s.subject from subjects s where s.pk_subjects = j.cod_subject) "
           "from jov_idx j where " +
           std::string(where) + ";";
}

// The table and its triggers, made anew: what is left of an older or broken index goes first. A
// delete goes by rowid alone, for the table keeps its own copy of the texts. The insert trigger
// takes out a row of the same rowid first: a line replaced through the key's own "on conflict
// replace" goes without a delete trigger, and the index's insert has no conflict clause to follow. An update that
// changes none of the indexed columns (the table dataset writes every column) leaves the index alone.
std::string wordIndexDdl() {
    std::string ddl;
    for (std::string_view trigger : wordIndexTriggers)
        ddl += "drop trigger if exists " + std::string(trigger) + ";\n";
    ddl += "drop table if exists jovapp_words;\n"
           "create virtual table jovapp_words using fts5(article_title, key_word, notes, author_name, subject, "
           "tokenize = '" +
           std::string(tokenizerName);
    for (const char* argument : tokenizerArguments)
        ddl += std::string(" ") + argument;
    ddl += "');\n";
    ddl += "create trigger jovapp_words_ai after insert on jov_idx begin "
           "delete from jovapp_words where rowid = new.pk_jov_idx; " +
           indexLines("j.pk_jov_idx = new.pk_jov_idx") + " end;\n";
    ddl += "create trigger jovapp_words_ad after delete on jov_idx begin "
           "delete from jovapp_words where rowid = old.pk_jov_idx; end;\n";
    ddl += "create trigger jovapp_words_au after update of pk_jov_idx, article_title, key_word, notes, cod_author, "
           "cod_subject on jov_idx when old.pk_jov_idx is not new.pk_jov_idx "
           "or old.article_title is not new.article_title or old.key_word is not new.key_word "
           "or old.notes is not new.notes or old.cod_author is not new.cod_author "
           "or old.cod_subject is not new.cod_subject begin "
           "delete from jovapp_words where rowid in (old.pk_jov_idx, new.pk_jov_idx); " +
           indexLines("j.pk_jov_idx = new.pk_jov_idx") + " end;\n";
    // A changed code moves the lines of the old code too: they lose the name.
    ddl += "create trigger jovapp_words_author after update of pk_authors, author_name on authors "
           "when old.pk_authors is not new.pk_authors or old.author_name is not new.author_name begin "
           "delete from jovapp_words where rowid in "
           "(select pk_jov_idx from jov_idx where cod_author in (old.pk_authors, new.pk_authors)); " +
           indexLines("j.cod_author in (old.pk_authors, new.pk_authors)") + " end;\n";
    ddl += "create trigger jovapp_words_subject after update of pk_subjects, subject on subjects "
           "when old.pk_subjects is not new.pk_subjects or old.subject is not new.subject begin "
           "delete from jovapp_words where rowid in "
           "(select pk_jov_idx from jov_idx where cod_subject in (old.pk_subjects, new.pk_subjects)); " +
           indexLines("j.cod_subject in (old.pk_subjects, new.pk_subjects)") + " end;\n";
    return ddl;
}

// Steps a statement that yields at most one value; the value of its first column, or null.
struct OneValue {
    bool null = true;
    std::int64_t number = 0;
    std::string text;
};

OneValue oneValue(sqlite3* db, const std::string& q, std::int64_t parameter = 0, bool bind = false) {
    Statement st;
    prepareStatement(db, q, st, what, fileOf(db));
    if (bind)
        sqlite3_bind_int64(st.p, 1, parameter);
    OneValue v;
    const int rc = sqlite3_step(st.p);
    if (rc == SQLITE_ROW && sqlite3_column_type(st.p, 0) != SQLITE_NULL) {
        v.null = false;
        v.number = sqlite3_column_int64(st.p, 0);
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.p, 0));
        v.text.assign(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st.p, 0)));
    } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        throwEngineError(what, db, rc, fileOf(db), q);
    }
    return v;
}

void exec(sqlite3* db, const std::string& q) {
    if (int rc = sqlite3_exec(db, q.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
        throwEngineError(what, db, rc, fileOf(db), q);
}

std::string grouped(std::int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return (n < 0 ? "-" : "") + digits;
}

constexpr std::string_view unavailable = "Words cannot be used on this file: ";

// Why the file cannot have a word index, or empty when it can.
std::string unavailability(sqlite3* db) {
    if (oneValue(db, "select 1 from main.sqlite_schema where type = 'table' and name = 'jov_idx'").null)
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

EngineTokenizer& engineTokenizer() {
    static EngineTokenizer tokenizer;
    return tokenizer;
}

} // namespace

std::vector<std::string> wordIndexTokens(std::string_view text, bool prefix) {
    std::vector<std::string> words;
    for (WordIndexToken& t : engineTokenizer().tokens(text, FTS5_TOKENIZE_QUERY | (prefix ? FTS5_TOKENIZE_PREFIX : 0)))
        words.push_back(std::move(t.word));
    return words;
}

std::vector<WordIndexToken> wordIndexTokenSpans(std::string_view text) {
    return engineTokenizer().tokens(text, FTS5_TOKENIZE_DOCUMENT);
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
    if (oneValue(db, "select 1 from main.sqlite_schema where type = 'table' and name = 'jovapp_words'").null)
        return check;
    std::string why;
    auto add = [&](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };
    if (version < wordIndexVersion)
        add(version == 0 ? "the file does not record it" : "an older program made it");
    for (std::string_view trigger : wordIndexTriggers)
        if (oneValue(db, "select 1 from main.sqlite_schema where type = 'trigger' and name = '" + std::string(trigger) +
                             "'")
                .null)
            add("its trigger " + std::string(trigger) + " is missing");
    // The table keeps one row of sizes for each row it holds; counting them is a plain count of a
    // table, where counting the full-text table itself would read every row.
    const std::int64_t indexed = oneValue(db, "select count(*) from jovapp_words_docsize").number;
    const std::int64_t lines = oneValue(db, "select count(*) from jov_idx").number;
    if (indexed != lines)
        add("it holds " + grouped(indexed) + " lines and jov_idx " + grouped(lines));
    check.state = why.empty() ? WordIndexCheck::State::Sound : WordIndexCheck::State::Stale;
    if (!why.empty())
        check.reason = "The word index is out of step with the index: " + why + ".";
    return check;
}

WordIndexBuild buildWordIndex(sqlite3* db, const WordIndexProgress& progress) {
    if (std::string reason = unavailability(db); !reason.empty())
        throw std::runtime_error(reason);
    exec(db, "BEGIN IMMEDIATE");
    try {
        remakeExtra(db, wordIndexTable, wordIndexVersion, wordIndexDdl());
        const std::int64_t total = oneValue(db, "select count(*) from jov_idx").number;
        // In batches of rowids, so that progress is told and a cancel is heard while it builds.
        constexpr std::int64_t batch = 8192;
        Statement fill;
        const std::string fillText = indexLines("j.pk_jov_idx between ?1 and ?2");
        prepareStatement(db, fillText, fill, what, fileOf(db));
        const std::string boundText = "select pk_jov_idx from jov_idx where pk_jov_idx >= ?1 order by pk_jov_idx "
                                      "limit 1 offset " +
                                      std::to_string(batch - 1);
        std::int64_t done = 0;
        std::int64_t lower = INT64_MIN;
        for (bool more = true; more;) {
            const OneValue bound = oneValue(db, boundText, lower, true);
            const std::int64_t upper = bound.null ? INT64_MAX : bound.number;
            more = upper != INT64_MAX;
            sqlite3_reset(fill.p);
            sqlite3_bind_int64(fill.p, 1, lower);
            sqlite3_bind_int64(fill.p, 2, upper);
            if (int rc = sqlite3_step(fill.p); rc != SQLITE_DONE)
                throwEngineError(what, db, rc, fileOf(db), fillText);
            done += sqlite3_changes64(db);
            lower = upper + (more ? 1 : 0);
            if (progress && !progress(done, total)) {
                exec(db, "ROLLBACK");
                return WordIndexBuild::Cancelled;
            }
        }
        exec(db, "COMMIT");
    } catch (...) {
        // The engine may have rolled back by itself (a full disk, say).
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return WordIndexBuild::Built;
}

} // namespace jov
