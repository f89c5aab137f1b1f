#include "db/table_dataset.h"

#include "db/nul_character.h"
#include "db/sqlite_statement.h"
#include "db/whole_number.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>
#include <utility>

namespace jov {

namespace {

constexpr int kBusyTimeoutMs = 2000;

std::string missingDatabaseMessage(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(file, ec);
    if (ec)
        full = file;
    std::filesystem::path folder = full.parent_path();
    if (!std::filesystem::is_directory(folder, ec))
        return "the folder " + folder.string() + " of the database file \"" + full.filename().string() +
               "\" does not exist";
    return "there is no database file \"" + full.filename().string() + "\" in the folder " + folder.string() +
           "; to make a new, empty index database there, run: jov_new_db " + full.string();
}

// The field type a declared type gives, after SQLite's own rules of column affinity, with the
// size of a varchar(n). Returns false for a column with no declared type.
bool typeFromDeclaration(const char* declared, Field& f) {
    if (!declared || !*declared)
        return false;
    std::string d;
    for (const char* c = declared; *c; ++c)
        d += asciiUpper(*c);
    auto has = [&](const char* s) { return d.find(s) != std::string::npos; };
    if (has("INT")) {
        f.type = FieldType::Integer;
    } else if (has("CHAR") || has("CLOB") || has("TEXT")) {
        f.type = FieldType::Text;
        auto open = d.find('(');
        if (has("CHAR") && open != std::string::npos) {
            int n = 0;
            const char* b = d.c_str() + open + 1;
            while (*b == ' ')
                ++b;
            auto r = std::from_chars(b, d.c_str() + d.size(), n);
            if (r.ec == std::errc() && n > 0) {
                f.type = FieldType::VarChar;
                f.size = n;
            }
        }
    } else if (has("BLOB")) {
        f.type = FieldType::Text;
    } else {
        f.type = FieldType::Real; // REAL, FLOAT, DOUBLE, and numeric affinity
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The text of a typed number without its surrounding blanks and a leading plus sign, which
// from_chars does not take.
std::string_view numberPart(std::string_view text) {
    std::string_view s = trimmed(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    return s;
}

template <class T> bool parseNumberText(std::string_view text, T& out) {
    std::string_view s = numberPart(text);
    if (s.empty())
        return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A number as the engine would take it from the text. "nan" and "inf" are words to keep as typed:
// the engine stores a NaN as null, so reading them as numbers would lose what the user wrote.
bool parseReal(std::string_view text, double& out) {
    return parseNumberText(text, out) && std::isfinite(out);
}

} // namespace

// ---- settings and connection

TableDataset::TableDataset(std::string name) : name_(std::move(name)) {}

TableDataset::~TableDataset() {
    // The handlers belong to a window that is going away with this dataset.
    afterPost_ = nullptr;
    afterDelete_ = nullptr;
    try {
        close();
    } catch (const std::exception& e) {
        // Nothing can be reported from here; windows close their datasets before they go.
        std::fprintf(stderr, "%s\n", e.what());
    }
    closeConnection();
}

void TableDataset::setFileName(const std::filesystem::path& path) {
    if (path == fileName_)
        return;
    fileName_ = path;
    if (!active_)
        closeConnection();
}

sqlite3* TableDataset::connection() {
    if (db_)
        return db_;
    if (fileName_.empty())
        throw DatabaseError(name_, SQLITE_CANTOPEN, "no database file is set");
    sqlite3* db = nullptr;
    // Each connection is used by this dataset alone, on one thread: it needs no mutex of its own,
    // which would otherwise be taken for every value read. A missing file is not created: an empty
    // database left in the wrong folder would only hide where the index is.
    int rc = sqlite3_open_v2(fileName_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + std::string(": ") + fileName_.string();
        sqlite3_close(db);
        std::error_code ec;
        if ((rc & 0xff) == SQLITE_CANTOPEN && !std::filesystem::exists(fileName_, ec) && !ec)
            message = missingDatabaseMessage(fileName_);
        throw DatabaseError(name_, rc, message);
    }
    // A write waits out another program's brief lock before it fails.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    db_ = db;
    return db_;
}

void TableDataset::closeConnection() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void TableDataset::fail(int code, const std::string& statement) const {
    throwEngineError(name_, db_, code, fileName_, statement);
}

void TableDataset::prepare(const std::string& text, Statement& st) {
    prepareStatement(connection(), text, st, name_, fileName_);
}

std::string TableDataset::quotedTable() const {
    if (tableName_.empty())
        throw std::runtime_error(name_ + ": no table name is set");
    return quoteId(tableName_);
}

// ---- open and close

void TableDataset::open() {
    if (active_)
        return;
    std::string text = sql_.empty() ? "Select * from " + tableName_ + ";" : sql_;
    Statement st;
    prepare(text, st);
    if (!st.p)
        throw DatabaseError(name_, SQLITE_MISUSE, "the SQL text holds no statement", text);

    int n = sqlite3_column_count(st.p);
    std::vector<Field> fields(static_cast<std::size_t>(n));
    std::vector<bool> undeclared(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) {
        const char* colName = sqlite3_column_name(st.p, c);
        fields[c].name = colName ? colName : "";
        undeclared[c] = !typeFromDeclaration(sqlite3_column_decltype(st.p, c), fields[c]);
    }

    std::vector<row_codec::Cell> cells(static_cast<std::size_t>(n));
    std::vector<Row> rows;
    bool firstRow = true;
    int rc;
    while ((rc = sqlite3_step(st.p)) == SQLITE_ROW) {
        std::size_t size = 0;
        for (int c = 0; c < n; ++c) {
            row_codec::Cell& cell = cells[c];
            // Each kind is set after the engine's calls and sized at once, so that the compiler
            // knows the kind there and the size takes no second switch.
            switch (sqlite3_column_type(st.p, c)) {
            case SQLITE_INTEGER:
                cell.integer = sqlite3_column_int64(st.p, c);
                cell.kind = row_codec::Cell::Integer;
                size += row_codec::encodedSize(cell);
                break;
            case SQLITE_FLOAT:
                cell.real = sqlite3_column_double(st.p, c);
                cell.kind = row_codec::Cell::Real;
                size += row_codec::encodedSize(cell);
                break;
            case SQLITE_NULL:
                cell.kind = row_codec::Cell::Null;
                size += row_codec::encodedSize(cell);
                break;
            case SQLITE_TEXT:
                cell.bytes = reinterpret_cast<const char*>(sqlite3_column_text(st.p, c));
                cell.length = static_cast<std::size_t>(sqlite3_column_bytes(st.p, c));
                cell.kind = row_codec::Cell::Text;
                size += row_codec::encodedSize(cell);
                break;
            default: // a blob is kept as its bytes
                cell.bytes = static_cast<const char*>(sqlite3_column_blob(st.p, c));
                cell.length = static_cast<std::size_t>(sqlite3_column_bytes(st.p, c));
                cell.kind = row_codec::Cell::Text;
                size += row_codec::encodedSize(cell);
            }
        }
        const char* data = row_codec::encode(arena_, cells, size);
        if (firstRow) {
            // A column with no declared type (an expression, a count) takes its first value's type.
            for (int c = 0; c < n; ++c)
                if (undeclared[c])
                    fields[c].type = cells[c].kind == row_codec::Cell::Integer ? FieldType::Integer
                                     : cells[c].kind == row_codec::Cell::Real  ? FieldType::Real
                                                                               : FieldType::Text;
            firstRow = false;
        }
        rows.push_back(Row{data, nextId_++, 0});
    }
    if (rc != SQLITE_DONE) {
        arena_.clear();
        fail(rc, text); // never a partial set of rows
    }

    fields_ = std::move(fields);
    rows_ = std::move(rows);
    active_ = true;
    state_ = DatasetState::Browse;
    highestKey_.reset();
    resetCursor();
    notify(DatasetEvent::Opened);
}

void TableDataset::dropRows() {
    rows_.clear();
    rows_.shrink_to_fit();
    arena_.clear();
    fields_.clear();
    changes_.clear();
    buffer_.clear();
    original_.clear();
    badText_.clear();
    typedNul_.clear();
    highestKey_.reset();
    resetCursor();
}

void TableDataset::close() {
    if (!active_) {
        closeConnection();
        return;
    }
    if (saveOnClose_)
        applyUpdates(); // on failure the dataset stays open with its changes
    dropRows();
    active_ = false;
    state_ = DatasetState::Inactive;
    closeConnection();
    notify(DatasetEvent::Closed);
}

// ---- bookmarks

TableDataset::Bookmark TableDataset::bookmark() const {
    return recNo() >= 0 ? rows_[recNo()].id : 0;
}

bool TableDataset::gotoBookmark(Bookmark b) {
    checkActive("move in");
    checkBrowseMode();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == b) {
            moveTo(static_cast<int>(i), false, false);
            return true;
        }
    return false;
}

// ---- fields and values

int TableDataset::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (equalsNoCase(fields_[i].name, name))
            return static_cast<int>(i);
    return -1;
}

Value TableDataset::value(int row, int field) const {
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        throw std::out_of_range(name_ + ": no value at row " + std::to_string(row) + ", field " +
                                std::to_string(field));
    if (row == recNo() && (state_ == DatasetState::Edit || state_ == DatasetState::Insert))
        return buffer_[field];
    return row_codec::decode(rows_[row].data, field);
}

void TableDataset::setValue(int field, Value v) {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        throw std::runtime_error(name_ + ": the dataset is not in edit or insert mode");
    if (field < 0 || field >= fieldCount())
        throw std::out_of_range(name_ + ": no field " + std::to_string(field));
    if (buffer_[field] == v && badText_[field] == WholeNumber::Status::Ok && !typedNul_[field])
        return;
    buffer_[field] = std::move(v);
    badText_[field] = WholeNumber::Status::Ok;
    typedNul_[field] = false;
    notify(DatasetEvent::ValueChanged, field);
}

void TableDataset::setText(int field, std::string_view text) {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        throw std::runtime_error(name_ + ": the dataset is not in edit or insert mode");
    if (field < 0 || field >= fieldCount())
        throw std::out_of_range(name_ + ": no field " + std::to_string(field));
    Value v;
    WholeNumber::Status bad = WholeNumber::Status::Ok;
    if (!text.empty()) {
        double d;
        switch (fields_[field].type) {
        case FieldType::Integer:
            if (WholeNumber n = parseWholeNumber(text); n.ok()) {
                v = n.value;
            } else if (displayText(original_[field]) == text) {
                // The field's own value as read ("Issued", 188.5), typed back as it is shown: the
                // file holds it already, so it is no error to keep it.
                v = original_[field];
            } else {
                v = std::string(text);
                bad = n.status; // refused at post
            }
            break;
        case FieldType::Real:
            if (parseReal(text, d))
                v = d;
            else
                v = std::string(text);
            break;
        default:
            v = std::string(text);
        }
    }
    const bool nul = holdsNul(text);
    if (buffer_[field] == v && badText_[field] == bad && typedNul_[field] == nul)
        return;
    buffer_[field] = std::move(v);
    badText_[field] = bad;
    typedNul_[field] = nul;
    notify(DatasetEvent::ValueChanged, field);
}

bool TableDataset::modified() const {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return false;
    return buffer_ != original_ ||
           std::any_of(badText_.begin(), badText_.end(), [](auto s) { return s != WholeNumber::Status::Ok; });
}

// ---- editing

int TableDataset::keyIndex() const {
    return keyField_.empty() ? -1 : fieldIndex(keyField_);
}

void TableDataset::noteKey(const Value& key) {
    if (highestKey_ && std::holds_alternative<std::int64_t>(key))
        highestKey_ = std::max(*highestKey_, std::get<std::int64_t>(key));
}

std::int64_t TableDataset::nextKey() {
    int k = keyIndex();
    std::string text = "Select Max(" + quoteId(keyField_) + ") from " + quotedTable() + ";";
    Statement st;
    prepare(text, st);
    std::int64_t highest = 0;
    int rc = sqlite3_step(st.p);
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_type(st.p, 0) != SQLITE_NULL)
            highest = sqlite3_column_int64(st.p, 0);
    } else if (rc != SQLITE_DONE) {
        fail(rc, text);
    }
    if (!highestKey_) {
        std::int64_t held = 0;
        for (const Row& r : rows_) {
            Value key = row_codec::decode(r.data, k);
            if (std::holds_alternative<std::int64_t>(key))
                held = std::max(held, std::get<std::int64_t>(key));
        }
        for (const auto& [seq, change] : changes_)
            if (std::holds_alternative<std::int64_t>(change.key))
                held = std::max(held, std::get<std::int64_t>(change.key));
        highestKey_ = held;
    }
    return std::max(highest, *highestKey_) + 1;
}

void TableDataset::startEdit(DatasetState state) {
    original_ = buffer_;
    badText_.assign(fields_.size(), WholeNumber::Status::Ok);
    typedNul_.assign(fields_.size(), false);
    state_ = state;
}

void TableDataset::insert() {
    checkActive("insert into");
    checkBrowseMode();
    buffer_.assign(fields_.size(), Value{});
    if (autoKey_ && !keyField_.empty()) {
        int k = keyIndex();
        if (k < 0)
            throw std::runtime_error(name_ + ": the key field '" + keyField_ + "' is not a field of the dataset");
        buffer_[k] = nextKey();
    }
    int at = insertPosition();
    rows_.insert(rows_.begin() + at, Row{nullptr, nextId_++, 0});
    enterRow(at);
    startEdit(DatasetState::Insert);
    notify(DatasetEvent::RowsChanged);
    notify(DatasetEvent::StateChanged);
}

void TableDataset::checkRowHasKey(const Row& row, const char* done) const {
    // Apply names a row by its key as read; a row read without one names no row, so its change
    // could never reach the file. A new row not yet written is still an insert, key or not.
    if (row.change && changes_.at(row.change).kind == ChangeKind::Insert)
        return;
    int k = keyIndex();
    if (k >= 0 && isNull(row_codec::decode(row.data, k)))
        throw std::runtime_error(name_ + ": this row has no value in its key field '" + fields_[k].name +
                                 "', so it cannot be " + done);
}

void TableDataset::beginEdit(int row) {
    checkRowHasKey(rows_[row], "edited");
    buffer_ = row_codec::decodeAll(rows_[row].data, fields_.size());
    startEdit(DatasetState::Edit);
}

void TableDataset::endEdit() {
    state_ = DatasetState::Browse;
    buffer_.clear();
    original_.clear();
    badText_.clear();
    typedNul_.clear();
}

void TableDataset::post() {
    checkActive("post to");
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return;
    // First, so that no message shows a text cut at its NUL. A text as the row held it is kept.
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (typedNul_[f] && buffer_[f] != original_[f])
            throw std::runtime_error(name_ + ": " + nulInFieldMessage(fields_[f].name));
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (badText_[f] != WholeNumber::Status::Ok)
            throw std::runtime_error(name_ + ": '" + std::get<std::string>(buffer_[f]) +
                                     (badText_[f] == WholeNumber::Status::TooLarge
                                          ? "' is too large for a whole number (64 bits) in field '"
                                          : "' is not a valid integer value for field '") +
                                     fields_[f].name + "'");
    Row& row = rows_[recNo()];
    int k = keyIndex();
    if (changesNothing()) {
        cancel();
        return;
    }
    const char* data = row_codec::encode(arena_, buffer_);
    if (row.change) {
        changes_.at(row.change).data = data; // an insert stays one insert, an update one update
    } else {
        PendingChange c;
        c.kind = state_ == DatasetState::Insert ? ChangeKind::Insert : ChangeKind::Update;
        if (c.kind == ChangeKind::Update && k >= 0)
            c.key = row_codec::decode(row.data, k); // the key as read names the row
        c.original = row.data;
        c.data = data;
        row.change = nextChange_++;
        changes_.emplace(row.change, std::move(c));
    }
    row.data = data;
    if (k >= 0)
        noteKey(buffer_[k]);
    endEdit();
    notify(DatasetEvent::RowsChanged);
    notify(DatasetEvent::StateChanged);
    if (afterPost_)
        afterPost_(*this);
}

void TableDataset::dropInsertedRow(int row) {
    rows_.erase(rows_.begin() + row);
}

void TableDataset::checkDeletable(int row) const {
    checkRowHasKey(rows_[row], "deleted");
}

void TableDataset::deleteRow(int at) {
    Row row = rows_[at];
    if (row.change) {
        auto it = changes_.find(row.change);
        if (it->second.kind == ChangeKind::Insert) {
            changes_.erase(it); // never written, so nothing to write
        } else {
            it->second.kind = ChangeKind::Delete;
            it->second.data = nullptr;
        }
    } else {
        PendingChange c;
        c.kind = ChangeKind::Delete;
        int k = keyIndex();
        if (k >= 0)
            c.key = row_codec::decode(row.data, k);
        changes_.emplace(nextChange_++, std::move(c));
    }
    rows_.erase(rows_.begin() + at);
}

void TableDataset::afterDeleted() {
    if (afterDelete_)
        afterDelete_(*this);
}

// ---- writing

void TableDataset::applyUpdates() {
    if (!active_)
        return;
    checkBrowseMode();
    if (changes_.empty())
        return;

    WriteTarget target;
    target.dataset = name_;
    target.file = fileName_;
    target.table = tableName_;
    quotedTable(); // a table name must be set
    if (!keyField_.empty()) {
        target.key = keyIndex();
        if (target.key < 0)
            throw std::runtime_error(name_ + ": the key field '" + keyField_ + "' is not a field of the dataset");
    }
    std::size_t keyed = static_cast<std::size_t>(std::count_if(
        changes_.begin(), changes_.end(), [](const auto& c) { return c.second.kind != ChangeKind::Insert; }));
    if (target.key < 0 && keyed > 0)
        throw std::runtime_error(name_ + ": cannot write to table '" + tableName_ + "': " + std::to_string(keyed) +
                                 " updated or deleted rows are pending and the dataset has no key field");
    for (const Field& f : fields_)
        target.columns.push_back(f.name);

    // Changes that found no row stay pending until every batch is written: should a later batch
    // fail, the next apply meets them again and reports them then.
    std::vector<std::uint32_t> unmatched;
    try {
        writeChanges(connection(), target, changes_, [&](const CommittedBatch& batch) {
            unmatched.insert(unmatched.end(), batch.unmatched.begin(), batch.unmatched.end());
            // Once its transaction has committed, each row inserted with a null key holds the key
            // the file gave it.
            if (!batch.assignedKeys.empty()) {
                for (Row& r : rows_) {
                    auto it = r.change ? batch.assignedKeys.find(r.change) : batch.assignedKeys.end();
                    if (it == batch.assignedKeys.end())
                        continue;
                    std::vector<Value> values = row_codec::decodeAll(r.data, fields_.size());
                    values[static_cast<std::size_t>(target.key)] = it->second;
                    r.data = row_codec::encode(arena_, values);
                    noteKey(it->second);
                }
                notify(DatasetEvent::RowsChanged);
            }
            for (std::uint32_t seq : batch.written)
                changes_.erase(seq);
        });
    } catch (...) {
        settleRows();
        throw;
    }
    for (std::uint32_t seq : unmatched)
        changes_.erase(seq);
    settleRows();
    if (!unmatched.empty())
        throw RowsGoneError(name_, unmatched.size(), fileName_.string());
}

void TableDataset::settleRows() {
    // Rows whose change was written are plain rows again.
    for (Row& r : rows_)
        if (r.change && !changes_.count(r.change))
            r.change = 0;
}

int TableDataset::executeStatement(const std::string& text) {
    Statement st;
    prepare(text, st);
    if (!st.p)
        return 0;
    int rc;
    while ((rc = sqlite3_step(st.p)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(rc, text);
    return sqlite3_changes(db_);
}

std::size_t TableDataset::memoryUsage() const {
    return sizeof(*this) + rows_.capacity() * sizeof(Row) + arena_.bytes() + fields_.capacity() * sizeof(Field) +
           changes_.size() * (sizeof(PendingChange) + 4 * sizeof(void*));
}

} // namespace jov
