#include "db/table_dataset.h"

#include "db/nul_character.h"
#include "db/sqlite_statement.h"
#include "db/visible_text.h"
#include "db/whole_number.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <sqlite3.h>
#include <stdexcept>
#include <utility>

namespace jov {

namespace {

// Tells a missing folder from a missing file, since the two need different remedies. The
// filesystem calls take an error_code, so a failure in them does not replace the error being
// reported.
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
    // SQLite gives a null declared type for a result column that is an expression. The caller sees
    // false and takes the type from the first row's value.
    if (!declared || !*declared)
        return false;
    std::string d;
    for (const char* c = declared; *c; ++c)
        d += asciiUpper(*c);
    auto has = [&](const char* s) { return d.find(s) != std::string::npos; };
    // The order of the tests decides when several words match: "FLOATING POINT" holds "INT" and so
    // becomes Integer, although "FLOA" comes first in it.
    if (has("INT")) {
        f.type = FieldType::Integer;
    } else if (has("CHAR") || has("CLOB") || has("TEXT")) {
        f.type = FieldType::Text;
        auto open = d.find('(');
        // "varchar(40)" becomes VarChar with size 40, as from_chars stops at the closing bracket.
        // A plain "varchar", a "varchar(0)" and a "text(40)" stay Text without a size.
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

// The number must fill the text between the blanks: " +12 " gives 12, while "12a" stops at the
// letter and is refused. A value out of range for T is refused as well.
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
    // isfinite comes second because out is set by a successful parse and may be untouched after a
    // failed one.
    return parseNumberText(text, out) && std::isfinite(out);
}

} // namespace

// ---- settings and connection

TableDataset::TableDataset(std::string name) : name_(std::move(name)) {}

TableDataset::~TableDataset() {
    // The handlers belong to a window that is going away with this dataset.
    afterPost_ = nullptr;
    afterDelete_ = nullptr;
    newRowValues_ = nullptr;
    try {
        close();
    } catch (const std::exception& e) {
        // Nothing can be reported from here; windows close their datasets before they go.
        std::fprintf(stderr, "%s\n", e.what());
    }
    closeConnection();
    for (TableDataset* t : targets_)
        std::erase_if(t->referrers_, [this](const Referrer& r) { return r.dataset == this; });
    for (const Referrer& r : referrers_)
        std::erase(r.dataset->targets_, this);
}

// One referrer may be added several times, once for each field that names rows of this dataset.
// Its targets_ still lists this dataset once, so noteReferences goes through the fields here a
// single time per write. The pointers own nothing; the destructor of either side takes them out.
void TableDataset::addReferrer(TableDataset& referrer, std::string field) {
    referrers_.push_back(Referrer{&referrer, std::move(field)});
    if (std::find(referrer.targets_.begin(), referrer.targets_.end(), this) == referrer.targets_.end())
        referrer.targets_.push_back(this);
}

// While the dataset is active, an open connection stays on the old file. close() drops it, and the
// next use of connection() opens the new path.
void TableDataset::setFileName(const std::filesystem::path& path) {
    if (path == fileName_)
        return;
    fileName_ = path;
    if (!active_)
        closeConnection();
}

namespace {

// A dataset keeps every row it reads in memory, so the rows its statement sorts stay there too,
// rather than in runs written to a temporary file and merged: a tenth of a Words search for a
// common word, whose lines come best first.
void keepSortsInMemory(Connection& c) {
    c.exec("pragma temp_store = memory");
}

} // namespace

sqlite3* TableDataset::connection() {
    if (db_)
        return db_;
    if (fileName_.empty())
        throw DatabaseError(name_, SQLITE_CANTOPEN, "no database file is set");
    // A missing file is not created: an empty database left in the wrong folder would only hide
    // where the index is.
    try {
        connection_.emplace(fileName_, Connection::Mode::ReadWrite, name_);
    } catch (const DatabaseError& e) {
        std::error_code ec;
        if ((e.code() & 0xff) == SQLITE_CANTOPEN && !std::filesystem::exists(fileName_, ec) && !ec)
            throw DatabaseError(name_, e.code(), missingDatabaseMessage(fileName_));
        throw;
    }
    db_ = connection_->get();
    keepSortsInMemory(*connection_);
    return db_;
}

void TableDataset::closeConnection() {
    db_ = nullptr;
    connection_.reset();
}

void TableDataset::fail(int code, const std::string& statement) const {
    throwEngineError(name_, db_, code, fileName_, statement);
}

// Goes through connection(), so the first statement of a dataset is what opens the file, and its
// errors can surface here.
void TableDataset::prepare(const std::string& text, Statement& st) {
    prepareStatement(connection(), text, st, name_, fileName_);
}

std::string TableDataset::quotedTable() const {
    if (tableName_.empty())
        throw std::runtime_error(name_ + ": no table name is set");
    return quoteId(tableName_);
}

// ---- open and close

struct TableDataset::Read {
    std::vector<Field> fields;
    std::vector<Row> rows;
    std::vector<std::pair<Bookmark, int>> blobs; // the row's id and the field of each blob
    Arena arena;
};

TableDataset::Read TableDataset::readRows(sqlite3* db, const std::string& text, const std::string& name,
                                          const std::filesystem::path& file) {
    Statement st;
    prepareStatement(db, text, st, name, file);
    if (!st.p)
        throw DatabaseError(name, SQLITE_MISUSE, "the SQL text holds no statement", text);

    Read read;
    int n = sqlite3_column_count(st.p);
    std::vector<Field>& fields = read.fields;
    fields.resize(static_cast<std::size_t>(n));
    std::vector<bool> undeclared(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) {
        const char* colName = sqlite3_column_name(st.p, c);
        fields[c].name = colName ? colName : "";
        undeclared[c] = !typeFromDeclaration(sqlite3_column_decltype(st.p, c), fields[c]);
    }

    std::vector<row_codec::Cell> cells(static_cast<std::size_t>(n));
    std::vector<Row>& rows = read.rows;
    Bookmark id = 1;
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
            default: // a blob is kept as its bytes, and noted as one
                cell.bytes = static_cast<const char*>(sqlite3_column_blob(st.p, c));
                cell.length = static_cast<std::size_t>(sqlite3_column_bytes(st.p, c));
                cell.kind = row_codec::Cell::Text;
                size += row_codec::encodedSize(cell);
                read.blobs.push_back({id, c});
            }
        }
        const char* data = row_codec::encode(read.arena, cells, size);
        if (firstRow) {
            // A column with no declared type (an expression, a count) takes its first value's type.
            for (int c = 0; c < n; ++c)
                if (undeclared[c])
                    fields[c].type = cells[c].kind == row_codec::Cell::Integer ? FieldType::Integer
                                     : cells[c].kind == row_codec::Cell::Real  ? FieldType::Real
                                                                               : FieldType::Text;
            firstRow = false;
        }
        rows.push_back(Row{data, id++, 0});
    }
    if (rc != SQLITE_DONE)
        throwEngineError(name, db, rc, file, text); // never a partial set of rows
    return read;
}

void TableDataset::open() {
    if (active_)
        return;
    const std::string text = statementText();
    // Rows read ahead serve this open alone, whatever it reads.
    const std::shared_ptr<ReadAhead> ahead = std::move(readAhead_);
    if (ahead && ahead->file() == fileName_ && ahead->statement() == text && ahead->current()) {
        // Its connection is this dataset's from now on, unless the dataset has one of its own.
        if (!db_) {
            connection_ = std::move(ahead->connection_);
            db_ = connection_->get();
            keepSortsInMemory(*connection_);
        }
        ahead->connection_.reset();
        const std::unique_ptr<Read> read = std::move(ahead->read_);
        takeRows(std::move(*read));
        return;
    }
    takeRows(readRows(connection(), text, name_, fileName_));
}

void TableDataset::takeRows(Read read) {
    fields_ = std::move(read.fields);
    rows_ = std::move(read.rows);
    arena_ = std::move(read.arena);
    // Bookmarks go on from those this dataset gave before, so that none names a row of another reading.
    for (Row& row : rows_)
        row.id += nextId_ - 1;
    blobs_ = std::move(read.blobs);
    for (auto& blob : blobs_)
        blob.first += nextId_ - 1;
    nextId_ += static_cast<Bookmark>(rows_.size());
    order_.clear();
    ordered_ = false;
    active_ = true;
    setState(DatasetState::Browse);
    highestKey_.reset();
    resetCursor();
    notify(DatasetEvent::Opened);
}

// ---- rows read ahead

namespace {

// Changes whenever another connection has written to the file since the last call on this one.
std::int64_t dataVersion(sqlite3* db, const std::string& name) {
    Statement st;
    const std::string text = "PRAGMA data_version";
    prepareStatement(db, text, st, name, fileOf(db));
    const int rc = sqlite3_step(st.p);
    if (rc != SQLITE_ROW)
        throwEngineError(name, db, rc, fileOf(db), text);
    return sqlite3_column_int64(st.p, 0);
}

} // namespace

TableDataset::ReadAhead::ReadAhead(std::filesystem::path file, std::string statement, std::string name)
    : file_(std::move(file)), statement_(std::move(statement)), name_(std::move(name)) {
    thread_ = std::thread([this] {
        try {
            Connection c(file_, Connection::Mode::ReadWrite, name_);
            // Taken before the read: a change the read may have seen part of changes it too.
            version_ = dataVersion(c, name_);
            read_ = std::make_unique<Read>(readRows(c, statement_, name_, file_));
            connection_.emplace(std::move(c));
        } catch (...) {
            // The open that was to take the rows reads the file itself, and reports what fails then.
            read_.reset();
        }
    });
}

TableDataset::ReadAhead::~ReadAhead() {
    if (thread_.joinable())
        thread_.join();
}

bool TableDataset::ReadAhead::current() {
    if (thread_.joinable())
        thread_.join();
    if (!read_ || !connection_)
        return false;
    try {
        if (dataVersion(*connection_, name_) == version_)
            return true;
    } catch (...) {
        // A file that cannot be read now is read again by the open, which says why.
    }
    read_.reset();
    connection_.reset();
    return false;
}

std::optional<int> TableDataset::ReadAhead::rowCount() {
    if (!current())
        return std::nullopt;
    return static_cast<int>(read_->rows.size());
}

void TableDataset::dropRows() {
    rows_.clear();
    rows_.shrink_to_fit();
    blobs_.clear();
    order_.clear();
    order_.shrink_to_fit();
    placed_.clear();
    placed_.shrink_to_fit();
    spareOrder_.clear();
    spareOrder_.shrink_to_fit();
    ordered_ = false;
    arena_.clear();
    fields_.clear();
    changes_.clear();
    buffer_.clear();
    original_.clear();
    badText_.clear();
    typedNul_.clear();
    highestKey_.reset();
    writtenReferences_.clear();
    resetCursor();
}

// An inactive dataset can still have a connection, opened for instance by executeStatement(), so
// that is closed even when there are no rows to drop. With saveOnClose_ unset, pending changes are
// lost here.
void TableDataset::close() {
    if (!active_) {
        closeConnection();
        return;
    }
    if (saveOnClose_)
        applyUpdates(); // on failure the dataset stays open with its changes
    dropRows();
    active_ = false;
    setState(DatasetState::Inactive);
    closeConnection();
    notify(DatasetEvent::Closed);
}

// ---- the order of the rows

namespace {

// Ranks 0 to count - 1 in the order of the given ones, which are distinct.
std::vector<int> compacted(const std::vector<int>& ranks) {
    // byRank lists the places from the lowest rank to the highest, and result turns that round.
    // For {7, 2, 9, 4}, byRank is {1, 3, 0, 2} and the result {2, 0, 3, 1}.
    std::vector<int> byRank(ranks.size());
    std::iota(byRank.begin(), byRank.end(), 0);
    std::sort(byRank.begin(), byRank.end(), [&](int a, int b) { return ranks[a] < ranks[b]; });
    std::vector<int> result(ranks.size());
    for (std::size_t k = 0; k < byRank.size(); ++k)
        result[byRank[k]] = static_cast<int>(k);
    return result;
}

} // namespace

void TableDataset::statementOrder(std::vector<int>& rows) const {
    if (!ordered_) {
        Dataset::statementOrder(rows);
        return;
    }
    rows.resize(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows[static_cast<std::size_t>(order_[i])] = static_cast<int>(i);
}

void TableDataset::setOrder(const std::vector<int>& order) {
    placeRows(order, false);
}

void TableDataset::setStatementOrder(const std::vector<int>& places) {
    placeRows(places, true);
}

void TableDataset::placeRows(const std::vector<int>& order, bool byIndex) {
    checkActive("order the rows of");
    if (editing())
        throw std::logic_error(name_ + ": cannot order the rows while a row is being edited");
    const std::size_t count = rows_.size();
    if (order.size() != count)
        throw std::invalid_argument(name_ + ": an order of " + std::to_string(order.size()) + " rows for " +
                                    std::to_string(count) + " rows");
    // Each row taken once, and where the current row goes; the new order is made in the room of
    // the order before it, which is kept for the next, as the sort's own buffers are.
    const int was = recNo();
    const std::size_t current = was >= 0 ? indexOf(was) : count;
    int now = -1;
    placed_.assign(count, false);
    spareOrder_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int row = order[i];
        if (row < 0 || static_cast<std::size_t>(row) >= count)
            throw std::invalid_argument(name_ + ": an order that does not hold each row once");
        const std::size_t index = byIndex ? static_cast<std::size_t>(row) : indexOf(row);
        if (placed_[index])
            throw std::invalid_argument(name_ + ": an order that does not hold each row once");
        placed_[index] = true;
        spareOrder_[i] = static_cast<int>(index);
        if (index == current)
            now = static_cast<int>(i);
    }
    order_.swap(spareOrder_);
    ordered_ = true;
    // The current row is set at its new place before anyone hears of the new order, so that no
    // observer shows another row under the current one's number.
    if (was >= 0)
        enterRow(now);
    notifyNewOrder();
    if (was >= 0 && now != was)
        notify(DatasetEvent::Scrolled);
}

void TableDataset::clearOrder() {
    if (!ordered_)
        return;
    setOrder(statementOrder());
    ordered_ = false;
    order_.clear();
}

int TableDataset::placeOf(std::size_t index) const {
    if (!ordered_)
        return static_cast<int>(index);
    const auto at = std::find(order_.begin(), order_.end(), static_cast<int>(index));
    return static_cast<int>(at - order_.begin());
}

void TableDataset::placeRow(int at, Row row) {
    // After the row before it, in the statement's order too; first in an empty dataset.
    const std::size_t index = at > 0 ? indexOf(at - 1) + 1 : 0;
    if (ordered_) {
        for (int& i : order_)
            if (static_cast<std::size_t>(i) >= index)
                ++i;
        order_.insert(order_.begin() + at, static_cast<int>(index));
    }
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index), row);
}

void TableDataset::eraseRow(int at) {
    const std::size_t index = indexOf(at);
    if (ordered_) {
        order_.erase(order_.begin() + at);
        for (int& i : order_)
            if (static_cast<std::size_t>(i) > index)
                --i;
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

// ---- bookmarks

TableDataset::Bookmark TableDataset::bookmark() const {
    return recNo() >= 0 ? rowAt(recNo()).id : 0;
}

bool TableDataset::gotoBookmark(Bookmark b) {
    checkActive("move in");
    settleEdit();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == b) {
            moveTo(placeOf(i), false, false);
            return true;
        }
    return false;
}

// ---- fields and values

Value TableDataset::value(int row, int field) const {
    checkValueAt(row, field);
    if (editsRow(row))
        return buffer_[field];
    return row_codec::decode(rowAt(row).data, field);
}

ValueView TableDataset::valueView(int row, int field) const {
    checkValueAt(row, field);
    if (editsRow(row))
        return viewOf(buffer_[field]);
    return row_codec::view(rowAt(row).data, field);
}

void TableDataset::readNumbers(int field, std::vector<ValueView::Kind>& kinds, std::vector<std::uint64_t>& bits) const {
    const std::size_t count = rows_.size();
    kinds.resize(count);
    bits.resize(count);
    if (count == 0)
        return;
    checkValueAt(0, field);
    // The rows lie in the statement's order: read one after the other.
    const std::size_t edited = editing() && recNo() >= 0 ? indexOf(recNo()) : count;
    for (std::size_t i = 0; i < count; ++i) {
        const ValueView v = i == edited ? viewOf(buffer_[field]) : row_codec::view(rows_[i].data, field);
        kinds[i] = v.kind;
        bits[i] = v.kind == ValueView::Kind::Real ? std::bit_cast<std::uint64_t>(v.real)
                                                  : static_cast<std::uint64_t>(v.integer);
    }
}

bool TableDataset::isBlob(int row, int field) const {
    if (blobs_.empty() || editsRow(row) || row < 0 || row >= recordCount())
        return false;
    const Bookmark id = rowAt(row).id;
    return std::find(blobs_.begin(), blobs_.end(), std::pair<Bookmark, int>{id, field}) != blobs_.end();
}

// Setting the value the buffer already holds still counts if the field was marked as refused or as
// holding a NUL, because the marks must be cleared.
void TableDataset::setValue(int field, Value v) {
    checkEditable(field);
    if (buffer_[field] == v && badText_[field] == WholeNumber::Status::Ok && !typedNul_[field])
        return;
    buffer_[field] = std::move(v);
    badText_[field] = WholeNumber::Status::Ok;
    typedNul_[field] = false;
    notify(DatasetEvent::ValueChanged, field);
}

void TableDataset::setText(int field, std::string_view text) {
    checkEditable(field);
    Value v;
    WholeNumber::Status bad = WholeNumber::Status::Ok;
    // An empty text gives null, not an empty string, whatever the field's type.
    if (!text.empty()) {
        double d;
        // What cannot be read as the field's type stays in the buffer as typed, so the user sees
        // it again. In an Integer field "42" becomes the number 42, while "abc" stays text with a
        // bad status that storeEdit refuses.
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
        // Text that is no finite number is kept and not refused. A column declared DATE counts as
        // Real by typeFromDeclaration, and this lets it take a date written as text.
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
    // The marks are compared along with the value, since the same buffer content can be acceptable
    // or refused.
    if (buffer_[field] == v && badText_[field] == bad && typedNul_[field] == nul)
        return;
    buffer_[field] = std::move(v);
    badText_[field] = bad;
    typedNul_[field] = nul;
    notify(DatasetEvent::ValueChanged, field);
}

// A refused text counts as a modification in its own right, apart from the comparison of values.
bool TableDataset::modified() const {
    if (!editing())
        return false;
    return buffer_ != original_ ||
           std::any_of(badText_.begin(), badText_.end(), [](auto s) { return s != WholeNumber::Status::Ok; });
}

// ---- editing

int TableDataset::keyIndex() const {
    // Negative when no key field is set or it is not among the fields; callers test for this
    // before they decode a key.
    return keyField_.empty() ? -1 : fieldIndex(keyField_);
}

// Raises a maximum that is already known. If none is known there is nothing to do, as
// heldHighestKey() will scan the rows when asked. A deleted row does not lower it, so its key is
// not given out again while the maximum is held.
void TableDataset::noteKey(const Value& key) {
    if (highestKey_ && std::holds_alternative<std::int64_t>(key))
        highestKey_ = std::max(*highestKey_, std::get<std::int64_t>(key));
}

// Found once by a scan and then kept up by noteKey(). changes_ is searched too, because a deleted
// row has left rows_ while its key is still in the file until the delete is written. Keys that are
// not integers are passed over, and the result is at least 0.
std::int64_t TableDataset::heldHighestKey() {
    if (!highestKey_) {
        int k = keyIndex();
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
    return *highestKey_;
}

std::optional<std::int64_t> TableDataset::nextKey() {
    std::int64_t highest = heldHighestKey();
    auto take = [&](const std::string& text) {
        Statement st;
        prepare(text, st);
        int rc = sqlite3_step(st.p);
        if (rc == SQLITE_ROW) {
            if (sqlite3_column_type(st.p, 0) != SQLITE_NULL)
                highest = std::max(highest, static_cast<std::int64_t>(sqlite3_column_int64(st.p, 0)));
        } else if (rc != SQLITE_DONE) {
            fail(rc, text);
        }
    };
    take("Select Max(" + quoteId(keyField_) + ") from " + quotedTable() + ";");
    for (const KeyUse& use : keyUses_)
        take(highestCodeStatement(use));
    if (highest == std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return highest + 1;
}

void TableDataset::addKeyUse(std::string table, std::string column) {
    keyUses_.push_back(KeyUse{std::move(table), std::move(column)});
}

std::int64_t TableDataset::keyUseCount(const Value& key) {
    std::int64_t count = 0;
    for (const KeyUse& use : keyUses_) {
        const std::string text =
            "Select count(*) from " + quoteId(use.table) + " where " + quoteId(use.column) + " = ?;";
        Statement st;
        prepare(text, st);
        const int bound = std::visit(
            [&](const auto& v) -> int {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::int64_t>)
                    return sqlite3_bind_int64(st.p, 1, v);
                else if constexpr (std::is_same_v<V, double>)
                    return sqlite3_bind_double(st.p, 1, v);
                else if constexpr (std::is_same_v<V, std::string>)
                    return sqlite3_bind_text64(st.p, 1, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                else
                    return sqlite3_bind_null(st.p, 1);
            },
            key);
        if (bound != SQLITE_OK)
            fail(bound, text);
        const int rc = sqlite3_step(st.p);
        if (rc != SQLITE_ROW)
            fail(rc, text);
        count += sqlite3_column_int64(st.p, 0);
    }
    return count;
}

void TableDataset::addReference(std::string field, std::string table, std::string key, std::string what) {
    references_.push_back(Reference{std::move(field), std::move(table), std::move(key), std::move(what), -1, {}});
}

// buffer_ must be filled before this call. A key chosen by insert() thereby becomes part of
// original_, so an untouched new row does not count as modified and storeEdit can tell whether the
// user replaced the key.
void TableDataset::startEdit(DatasetState state) {
    original_ = buffer_;
    badText_.assign(fields_.size(), WholeNumber::Status::Ok);
    typedNul_.assign(fields_.size(), false);
    setState(state);
}

void TableDataset::insert() {
    checkActive("insert into");
    settleEdit();
    buffer_.assign(fields_.size(), Value{});
    if (autoKey_ && !keyField_.empty()) {
        int k = keyIndex();
        if (k < 0)
            throw std::runtime_error(name_ + ": the key field '" + keyField_ + "' is not a field of the dataset");
        // Above the highest whole number the key stays null: the file chooses one when it is written.
        if (const std::optional<std::int64_t> key = nextKey())
            buffer_[k] = *key;
    }
    if (newRowValues_)
        newRowValues_(*this, buffer_);
    int at = insertPosition();
    placeRow(at, Row{nullptr, nextId_++, 0});
    enterRow(at);
    startEdit(DatasetState::Insert);
    notify(DatasetEvent::RowsChanged);
    notify(DatasetEvent::StateChanged);
}

// done is the word that ends the message, "edited" or "deleted". Without a key field the row
// passes here, and applyUpdates() refuses the change later.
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
    checkRowHasKey(rowAt(row), "edited");
    buffer_ = row_codec::decodeAll(rowAt(row).data, fields_.size());
    startEdit(DatasetState::Edit);
}

void TableDataset::endEdit() {
    setState(DatasetState::Browse);
    buffer_.clear();
    original_.clear();
    badText_.clear();
    typedNul_.clear();
}

void TableDataset::storeEdit(int current) {
    // First, so that no message shows a text cut at its NUL. A text as the row held it is kept.
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (typedNul_[f] && buffer_[f] != original_[f])
            throw std::runtime_error(name_ + ": " + nulInFieldMessage(fields_[f].name));
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (badText_[f] != WholeNumber::Status::Ok)
            throw std::runtime_error(name_ + ": '" + visibleText(std::get<std::string>(buffer_[f])) +
                                     (badText_[f] == WholeNumber::Status::TooLarge
                                          ? "' is too large for a whole number (64 bits) in field '"
                                          : "' is not a valid integer value for field '") +
                                     fields_[f].name + "'");
    Row& row = rowAt(current);
    int k = keyIndex();
    const char* data = row_codec::encode(arena_, buffer_);
    // A blob edited is a text now.
    std::erase_if(blobs_, [&](const auto& b) {
        return b.first == row.id &&
               buffer_[static_cast<std::size_t>(b.second)] != original_[static_cast<std::size_t>(b.second)];
    });
    // A key the user typed over the one the dataset chose is the user's.
    const bool keyKept = k >= 0 && !isNull(original_[k]) && buffer_[k] == original_[k];
    if (row.change) {
        PendingChange& c = changes_.at(row.change);
        c.data = data; // an insert stays one insert, an update one update
        c.keyChosen = c.keyChosen && keyKept;
    } else {
        PendingChange c;
        c.kind = state() == DatasetState::Insert ? ChangeKind::Insert : ChangeKind::Update;
        if (c.kind == ChangeKind::Update && k >= 0)
            c.key = row_codec::decode(row.data, k); // the key as read names the row
        c.original = row.data;
        c.data = data;
        c.keyChosen = c.kind == ChangeKind::Insert && autoKey_ && keyKept;
        row.change = nextChange_++;
        changes_.emplace(row.change, std::move(c));
    }
    row.data = data;
    if (k >= 0)
        noteKey(buffer_[k]);
}

void TableDataset::afterPosted() {
    if (afterPost_)
        afterPost_(*this);
}

// There is no entry in changes_ to remove, since an insert gets one when storeEdit posts it.
void TableDataset::dropInsertedRow(int row) {
    eraseRow(row);
}

void TableDataset::checkDeletable(int row) const {
    checkRowHasKey(rowAt(row), "deleted");
    const int k = keyIndex();
    if (beforeDelete_ && k >= 0 && rowAt(row).data)
        beforeDelete_(row_codec::decode(rowAt(row).data, k));
}

void TableDataset::deleteRow(int at) {
    Row row = rowAt(at);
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
    eraseRow(at);
}

void TableDataset::afterDeleted() {
    if (afterDelete_)
        afterDelete_(*this);
}

// ---- writing

void TableDataset::applyUpdates() {
    if (!active_)
        return;
    settleEdit();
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

    target.highestHeldKey = [this] { return heldHighestKey(); };
    target.keyUses = keyUses_;
    target.referringRows = writtenReferences_;
    for (const Reference& r : references_) {
        Reference checked = r;
        checked.column = fieldIndex(r.field);
        // The new rows of the same table that this program holds pending are on their way to the file.
        for (const TableDataset* t : targets_)
            if (equalsNoCase(t->tableName(), r.table))
                for (const auto& [seq, c] : t->changes_)
                    if (c.kind == ChangeKind::Insert && t->keyIndex() >= 0)
                        checked.pending.push_back(row_codec::decode(c.data, t->keyIndex()));
        target.references.push_back(std::move(checked));
    }

    // Gone rows stay pending until every batch is written: should a later batch fail, the next
    // apply meets them again and reports them then.
    std::vector<std::uint32_t> gone;
    std::vector<ChangesNotWrittenError::Change> unwritten;
    std::size_t written = 0;
    std::vector<std::string> notices;
    auto tell = [&] {
        if (notice_)
            for (const std::string& n : notices)
                notice_(n);
    };
    try {
        writeChanges(connection(), target, changes_, [&](const CommittedBatch& batch) {
            for (const FailedChange& f : batch.failed)
                unwritten.push_back({f.row, f.reason, false});
            gone.insert(gone.end(), batch.unmatched.begin(), batch.unmatched.end());
            written += batch.written.size();
            // Once its transaction has committed, each new row holds the key it was written with.
            std::map<std::uint32_t, Value> keys = batch.assignedKeys;
            for (const auto& [seq, k] : batch.newKeys)
                keys[seq] = k.given;
            noteReferences(batch.written, keys);
            for (std::uint32_t seq : batch.written) {
                const PendingChange& c = changes_.at(seq);
                if (c.kind == ChangeKind::Insert && target.key >= 0) {
                    Value old = row_codec::decode(c.data, target.key);
                    std::erase_if(writtenReferences_, [&](const ReferringRow& r) { return r.refersTo == old; });
                }
            }
            if (!keys.empty()) {
                for (Row& r : rows_) {
                    auto it = r.change ? keys.find(r.change) : keys.end();
                    if (it == keys.end())
                        continue;
                    r.data = row_codec::withValue(arena_, r.data, fields_.size(), target.key, it->second);
                    noteKey(it->second);
                }
                notify(DatasetEvent::RowsChanged);
            }
            for (const auto& [seq, k] : batch.newKeys)
                notices.push_back(followNewKey(k));
            for (std::uint32_t seq : batch.written)
                changes_.erase(seq);
        });
    } catch (...) {
        settleRows();
        tell();
        throw;
    }
    if (!gone.empty()) {
        const std::string& keyName = fields_[static_cast<std::size_t>(target.key)].name;
        for (std::uint32_t seq : gone)
            unwritten.push_back(
                {"the row with " + keyName + " = " + visibleText(displayText(changes_.at(seq).key)), {}, true});
        removeGoneRows(gone);
    }
    settleRows();
    if (!gone.empty() && changes_.empty())
        reread();
    tell();
    if (!unwritten.empty())
        throw ChangesNotWrittenError(name_, fileName_.string(), std::move(unwritten), written);
}

void TableDataset::removeGoneRows(const std::vector<std::uint32_t>& gone) {
    auto isGone = [&](const Row& r) { return r.change && std::find(gone.begin(), gone.end(), r.change) != gone.end(); };
    // A current row that goes leaves the row after it current, or else the one before it.
    Bookmark current = 0;
    const int at = recNo();
    for (int r = at; r >= 0 && r < recordCount() && !current; ++r)
        if (!isGone(rowAt(r)))
            current = rowAt(r).id;
    for (int r = at - 1; r >= 0 && !current; --r)
        if (!isGone(rowAt(r)))
            current = rowAt(r).id;
    for (std::uint32_t seq : gone)
        changes_.erase(seq);
    if (ordered_) {
        // The places of the rows kept, as indexes of the rows left.
        std::vector<int> kept;
        for (int i : order_)
            if (!isGone(rows_[static_cast<std::size_t>(i)]))
                kept.push_back(i);
        order_ = compacted(kept);
    }
    std::erase_if(rows_, isGone);
    resetCursor();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == current)
            enterRow(placeOf(i));
    notify(DatasetEvent::RowsChanged);
}

void TableDataset::reread() {
    // The rows as the file holds them now, read like an open; should that fail, the rows in memory
    // stay as they are, and the report of what was not written is what the user reads.
    const int k = keyIndex();
    const int at = std::max(recNo(), 0);
    const Value key = k >= 0 && recNo() >= 0 ? row_codec::decode(rowAt(recNo()).data, k) : Value{};
    Arena held = std::move(arena_);
    arena_ = Arena();
    active_ = false;
    try {
        open();
    } catch (const std::exception&) {
        arena_ = std::move(held);
        active_ = true;
        return;
    }
    if (recordCount() == 0)
        return;
    int row = std::min(at, recordCount() - 1);
    if (!isNull(key))
        for (int r = 0; r < recordCount(); ++r)
            if (row_codec::decode(rows_[r].data, k) == key) {
                row = r;
                break;
            }
    moveTo(row, false, false);
}

// The keys of pending inserts that the dataset picked itself. Those typed by the user are left
// out.
std::vector<Value> TableDataset::chosenNewKeys() const {
    std::vector<Value> keys;
    const int k = keyIndex();
    for (const auto& [seq, c] : changes_)
        if (c.kind == ChangeKind::Insert && c.keyChosen && k >= 0)
            keys.push_back(row_codec::decode(c.data, k));
    return keys;
}

// Records rows just written that name a new row of a target still waiting to be written. If the
// target chose 43 for its insert and row 7 is written here with 43 in its referring field, the
// target remembers table, columns, 7 and 43. It hands this to its own write, where 43 may have to
// be replaced. Without a key field the row could not be named, so nothing is noted.
void TableDataset::noteReferences(const std::vector<std::uint32_t>& written,
                                  const std::map<std::uint32_t, Value>& keys) {
    const int k = keyIndex();
    if (targets_.empty() || k < 0)
        return;
    for (TableDataset* t : targets_) {
        const std::vector<Value> pending = t->chosenNewKeys();
        if (pending.empty())
            continue;
        for (const Referrer& ref : t->referrers_) {
            const int f = ref.dataset == this ? fieldIndex(ref.field) : -1;
            if (f < 0)
                continue;
            for (std::uint32_t seq : written) {
                const PendingChange& c = changes_.at(seq);
                // A delete has no data and thus refers to nothing any more.
                if (!c.data)
                    continue;
                Value v = row_codec::decode(c.data, f);
                if (std::find(pending.begin(), pending.end(), v) == pending.end())
                    continue;
                // A key given during this write takes precedence, as c.data still holds the
                // earlier one.
                auto key = keys.find(seq);
                t->writtenReferences_.push_back(
                    ReferringRow{tableName_, fields_[k].name, fields_[f].name,
                                 key != keys.end() ? key->second : row_codec::decode(c.data, k), std::move(v)});
            }
        }
    }
}

std::string TableDataset::followNewKey(const NewKey& k) {
    // The referring rows moved, by table and column: those in the file, and those in memory.
    std::map<std::pair<std::string, std::string>, std::vector<Value>> moved;
    for (const ReferringRow& r : k.moved)
        moved[{r.table, r.column}].push_back(r.rowKey);
    for (const Referrer& ref : referrers_) {
        std::vector<Value>& rows = moved[{ref.dataset->tableName(), ref.field}];
        for (Value& key : ref.dataset->followKey(ref.field, k.taken, k.given, rows))
            if (std::find(rows.begin(), rows.end(), key) == rows.end())
                rows.push_back(std::move(key));
    }
    const std::string& keyName = fields_[static_cast<std::size_t>(keyIndex())].name;
    std::string text = name_ + ": another program has taken " + keyName + " = " + visibleText(displayText(k.taken)) +
                       " in " + fileName_.string() + " meanwhile.\nThe new row was written with " + keyName + " = " +
                       displayText(k.given);
    for (const auto& [where, rows] : moved)
        if (!rows.empty())
            text += "; " + std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows") + " of " + where.first +
                    " that named it by " + where.second + (rows.size() == 1 ? " now holds " : " now hold ") +
                    displayText(k.given) + " as well";
    return text + ".";
}

std::vector<Value> TableDataset::followKey(const std::string& field, const Value& from, const Value& to,
                                           const std::vector<Value>& written) {
    const int f = fieldIndex(field);
    const int k = keyIndex();
    std::vector<Value> moved;
    if (!active_ || f < 0)
        return moved;
    auto wasWritten = [&](const Value& key) { return std::find(written.begin(), written.end(), key) != written.end(); };
    bool currentMoved = false;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& r = rows_[i];
        if (!r.data || row_codec::decode(r.data, f) != from)
            continue;
        const Value key = k >= 0 ? row_codec::decode(r.data, k) : Value{};
        PendingChange* c = r.change ? &changes_.at(r.change) : nullptr;
        // A row read from the file with that key names a row of the other program, unless this
        // dataset wrote it so; a pending row whose value the user chose names the new row.
        const bool namesNewRow = (!isNull(key) && wasWritten(key)) ||
                                 (c && (c->kind == ChangeKind::Insert || row_codec::decode(c->original, f) != from));
        if (!namesNewRow)
            continue;
        r.data = row_codec::withValue(arena_, r.data, fields_.size(), f, to);
        if (c)
            c->data = r.data;
        moved.push_back(key);
        currentMoved = currentMoved || (recNo() >= 0 && i == indexOf(recNo()));
    }
    if (editing()) {
        if (currentMoved && original_[f] == from)
            original_[f] = to;
        if (buffer_[f] == from && original_[f] != from) {
            buffer_[f] = to;
            notify(DatasetEvent::ValueChanged, f);
        }
    }
    if (!moved.empty())
        notify(DatasetEvent::RowsChanged);
    return moved;
}

// A number left in a row after its change is gone would make the next storeEdit fail in
// changes_.at().
void TableDataset::settleRows() {
    // Rows whose change was written are plain rows again.
    for (Row& r : rows_)
        if (r.change && !changes_.count(r.change))
            r.change = 0;
}

Value TableDataset::scalar(const std::string& text) {
    Statement st;
    prepare(text, st);
    if (!st.p)
        return {};
    const int rc = sqlite3_step(st.p);
    if (rc == SQLITE_DONE)
        return {};
    if (rc != SQLITE_ROW)
        fail(rc, text);
    switch (sqlite3_column_type(st.p, 0)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(st.p, 0);
    case SQLITE_FLOAT:
        return sqlite3_column_double(st.p, 0);
    case SQLITE_NULL:
        return {};
    default:
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st.p, 0)),
                           static_cast<std::size_t>(sqlite3_column_bytes(st.p, 0)));
    }
}

// Works on the file alone; rows already in memory do not show the effect. Result rows are stepped
// over. The count is SQLite's for the latest INSERT, UPDATE or DELETE on this connection, so it
// has meaning for those statements.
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

// Keeps a plain pointer to the dataset, which must therefore outlive this object. The text is kept
// for error messages.
TableDataset::RepeatedStatement::RepeatedStatement(TableDataset& dataset, std::string text)
    : dataset_(&dataset), text_(std::move(text)), statement_(std::make_unique<Statement>()) {
    dataset.prepare(text_, *statement_);
    if (!statement_->p)
        throw DatabaseError(dataset.name_, SQLITE_MISUSE, "the SQL text holds no statement", text_);
}

// Defined here, where Statement is a complete type, as the unique_ptr needs when it destroys one.
TableDataset::RepeatedStatement::RepeatedStatement(RepeatedStatement&&) noexcept = default;
TableDataset::RepeatedStatement::~RepeatedStatement() = default;

// SQLite refuses to bind to a statement that has been stepped and not reset, so the reset comes
// first. Clearing the bindings makes a parameter without a value NULL instead of leaving it at
// that of the previous run.
void TableDataset::RepeatedStatement::run(std::span<const std::string_view> values) {
    sqlite3_stmt* st = statement_->p;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // Parameters count from 1, so values[0] goes to the first. SQLITE_STATIC makes SQLite use the
    // caller's bytes without a copy; they have to stay unchanged until the run ends, and the next
    // run clears the bindings before it steps.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string_view v = values[i];
        if (holdsNul(v))
            throw DatabaseError(dataset_->name_, SQLITE_MISUSE,
                                "value " + std::to_string(i + 1) + " holds a NUL character; it is not stored", text_);
        // A null pointer would bind NULL: an empty value is the empty text.
        const int rc = sqlite3_bind_text(st, static_cast<int>(i + 1), v.empty() ? "" : v.data(),
                                         static_cast<int>(v.size()), SQLITE_STATIC);
        if (rc != SQLITE_OK)
            dataset_->fail(rc, text_);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        sqlite3_reset(st);
        dataset_->fail(rc, text_);
    }
    sqlite3_reset(st);
}

TableDataset::RepeatedStatement TableDataset::prepareRepeated(const std::string& text) {
    return RepeatedStatement(*this, text);
}

std::size_t TableDataset::memoryUsage() const {
    return sizeof(*this) + rows_.capacity() * sizeof(Row) + (order_.capacity() + spareOrder_.capacity()) * sizeof(int) +
           placed_.capacity() / 8 + arena_.bytes() + fields_.capacity() * sizeof(Field) +
           changes_.size() * (sizeof(PendingChange) + 4 * sizeof(void*));
}

} // namespace jov
