#include "db/table_dataset.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>
#include <utility>

namespace jov {

namespace {

// Row storage: each value is a tag byte, then an integer in the fewest of 1, 2, 4 or 8 bytes
// that hold it, 8 bytes for a real, or a length (7 bits a byte) and the bytes for a text.
// A row's values follow each other. Equal values are always stored as equal bytes.
enum Tag : unsigned char { TagNull = 0, TagInt = 1, TagReal = 2, TagText = 3, TagInt1 = 4, TagInt2 = 5, TagInt4 = 6 };

std::size_t intSize(std::int64_t i) {
    if (i >= INT8_MIN && i <= INT8_MAX)
        return 1;
    if (i >= INT16_MIN && i <= INT16_MAX)
        return 2;
    if (i >= INT32_MIN && i <= INT32_MAX)
        return 4;
    return 8;
}

char* putInt(char* p, std::int64_t i) {
    switch (intSize(i)) {
    case 1: {
        *p++ = static_cast<char>(TagInt1);
        std::int8_t v = static_cast<std::int8_t>(i);
        std::memcpy(p, &v, 1);
        return p + 1;
    }
    case 2: {
        *p++ = static_cast<char>(TagInt2);
        std::int16_t v = static_cast<std::int16_t>(i);
        std::memcpy(p, &v, 2);
        return p + 2;
    }
    case 4: {
        *p++ = static_cast<char>(TagInt4);
        std::int32_t v = static_cast<std::int32_t>(i);
        std::memcpy(p, &v, 4);
        return p + 4;
    }
    default:
        *p++ = static_cast<char>(TagInt);
        std::memcpy(p, &i, 8);
        return p + 8;
    }
}

// The integer after a tag byte of one of the integer tags.
std::int64_t getInt(unsigned char tag, const char* p) {
    switch (tag) {
    case TagInt1: {
        std::int8_t v;
        std::memcpy(&v, p, 1);
        return v;
    }
    case TagInt2: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case TagInt4: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default: {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    }
}

bool isIntTag(unsigned char tag) {
    return tag == TagInt || tag == TagInt1 || tag == TagInt2 || tag == TagInt4;
}

constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::size_t kStatementsPerTransaction = 400;
constexpr int kBusyTimeoutMs = 2000;

std::size_t lengthSize(std::size_t n) {
    std::size_t s = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++s;
    }
    return s;
}

char* putLength(char* p, std::size_t n) {
    while (n >= 0x80) {
        *p++ = static_cast<char>((n & 0x7f) | 0x80);
        n >>= 7;
    }
    *p++ = static_cast<char>(n);
    return p;
}

const char* getLength(const char* p, std::size_t& n) {
    n = 0;
    int shift = 0;
    unsigned char b;
    do {
        b = static_cast<unsigned char>(*p++);
        n |= static_cast<std::size_t>(b & 0x7f) << shift;
        shift += 7;
    } while (b & 0x80);
    return p;
}

const char* skipValue(const char* p) {
    switch (static_cast<unsigned char>(*p++)) {
    case TagInt1:
        return p + 1;
    case TagInt2:
        return p + 2;
    case TagInt4:
        return p + 4;
    case TagInt:
    case TagReal:
        return p + 8;
    case TagText: {
        std::size_t n;
        p = getLength(p, n);
        return p + n;
    }
    default:
        return p;
    }
}

Value readValue(const char* p) {
    unsigned char tag = static_cast<unsigned char>(*p++);
    switch (tag) {
    case TagInt:
    case TagInt1:
    case TagInt2:
    case TagInt4:
        return getInt(tag, p);
    case TagReal: {
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    case TagText: {
        std::size_t n;
        p = getLength(p, n);
        return std::string(p, n);
    }
    default:
        return {};
    }
}

std::size_t encodedSize(const Value& v) {
    switch (v.index()) {
    case 1:
        return 1 + intSize(std::get<std::int64_t>(v));
    case 2:
        return 9;
    case 3: {
        std::size_t n = std::get<std::string>(v).size();
        return 1 + lengthSize(n) + n;
    }
    default:
        return 1;
    }
}

char* writeValue(char* p, const Value& v) {
    switch (v.index()) {
    case 1:
        return putInt(p, std::get<std::int64_t>(v));
    case 2:
        *p++ = static_cast<char>(TagReal);
        std::memcpy(p, &std::get<double>(v), 8);
        return p + 8;
    case 3: {
        const std::string& s = std::get<std::string>(v);
        *p++ = static_cast<char>(TagText);
        p = putLength(p, s.size());
        if (!s.empty())
            std::memcpy(p, s.data(), s.size());
        return p + s.size();
    }
    default:
        *p++ = static_cast<char>(TagNull);
        return p;
    }
}

struct Statement {
    sqlite3_stmt* p = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(p); }
};

std::string quoteId(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y && std::tolower(x) != std::tolower(y))
            return false;
    }
    return true;
}

// The field type a declared type gives, after SQLite's own rules of column affinity, with the
// size of a varchar(n). Returns false for a column with no declared type.
bool typeFromDeclaration(const char* declared, Field& f) {
    if (!declared || !*declared)
        return false;
    std::string d;
    for (const char* c = declared; *c; ++c)
        d += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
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

bool parseWhole(std::string_view text, std::int64_t& out) { return parseNumberText(text, out); }

// A number as the engine would take it from the text. "nan" and "inf" are words to keep as typed:
// the engine stores a NaN as null, so reading them as numbers would lose what the user wrote.
bool parseReal(std::string_view text, double& out) { return parseNumberText(text, out) && std::isfinite(out); }

} // namespace

// ---- row storage

char* TableDataset::Arena::allocate(std::size_t n) {
    if (n > kBlockSize / 4) {
        // A large row gets a block of its own, so the current block goes on being filled.
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(n));
        bytes_ += n;
        return blocks_.back().get();
    }
    if (n > left_) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        bytes_ += kBlockSize;
        next_ = blocks_.back().get();
        left_ = kBlockSize;
    }
    char* p = next_;
    next_ += n;
    left_ -= n;
    return p;
}

void TableDataset::Arena::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    next_ = nullptr;
    left_ = 0;
    bytes_ = 0;
}

const char* TableDataset::encode(const std::vector<Value>& values) {
    std::size_t size = 0;
    for (const auto& v : values)
        size += encodedSize(v);
    if (size == 0)
        return nullptr;
    char* data = arena_.allocate(size);
    char* p = data;
    for (const auto& v : values)
        p = writeValue(p, v);
    return data;
}

Value TableDataset::decode(const char* data, int field) const {
    if (!data)
        return {};
    const char* p = data;
    for (int i = 0; i < field; ++i)
        p = skipValue(p);
    return readValue(p);
}

std::vector<Value> TableDataset::decodeAll(const char* data) const {
    std::vector<Value> values(fields_.size());
    if (!data)
        return values;
    const char* p = data;
    for (auto& v : values) {
        v = readValue(p);
        p = skipValue(p);
    }
    return values;
}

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
    // which would otherwise be taken for every value read.
    int rc = sqlite3_open_v2(fileName_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string message = (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + std::string(": ") + fileName_.string();
        sqlite3_close(db);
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
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        message += ": the file " + fileName_.string() + " is locked by another program";
    throw DatabaseError(name_, code, message, statement);
}

void TableDataset::checkActive(const char* operation) const {
    if (!active_)
        throw std::runtime_error(name_ + ": cannot " + operation + " a closed dataset");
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
    sqlite3* db = connection();
    std::string text = sql_.empty() ? "Select * from " + tableName_ + ";" : sql_;
    Statement st;
    int rc = sqlite3_prepare_v2(db, text.c_str(), -1, &st.p, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, text);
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

    struct Column {
        int type;
        std::int64_t integer;
        double real;
        const void* bytes;
        std::size_t length;
    };
    std::vector<Column> cols(static_cast<std::size_t>(n));
    std::vector<Row> rows;
    bool firstRow = true;
    while ((rc = sqlite3_step(st.p)) == SQLITE_ROW) {
        std::size_t size = 0;
        for (int c = 0; c < n; ++c) {
            Column& col = cols[c];
            col.type = sqlite3_column_type(st.p, c);
            switch (col.type) {
            case SQLITE_INTEGER:
                col.integer = sqlite3_column_int64(st.p, c);
                size += 1 + intSize(col.integer);
                break;
            case SQLITE_FLOAT:
                col.real = sqlite3_column_double(st.p, c);
                size += 9;
                break;
            case SQLITE_NULL:
                size += 1;
                break;
            default: // text, and a blob kept as its bytes
                col.bytes = col.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st.p, c))
                                                    : sqlite3_column_blob(st.p, c);
                col.length = static_cast<std::size_t>(sqlite3_column_bytes(st.p, c));
                size += 1 + lengthSize(col.length) + col.length;
            }
        }
        char* data = size ? arena_.allocate(size) : nullptr;
        char* p = data;
        for (int c = 0; c < n; ++c) {
            const Column& col = cols[c];
            switch (col.type) {
            case SQLITE_INTEGER:
                p = putInt(p, col.integer);
                break;
            case SQLITE_FLOAT:
                *p++ = static_cast<char>(TagReal);
                std::memcpy(p, &col.real, 8);
                p += 8;
                break;
            case SQLITE_NULL:
                *p++ = static_cast<char>(TagNull);
                break;
            default:
                *p++ = static_cast<char>(TagText);
                p = putLength(p, col.length);
                if (col.length)
                    std::memcpy(p, col.bytes, col.length);
                p += col.length;
            }
        }
        if (firstRow) {
            // A column with no declared type (an expression, a count) takes its first value's type.
            for (int c = 0; c < n; ++c)
                if (undeclared[c])
                    fields[c].type = cols[c].type == SQLITE_INTEGER ? FieldType::Integer
                                     : cols[c].type == SQLITE_FLOAT ? FieldType::Real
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
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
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
    highestKey_.reset();
    cur_ = -1;
    bof_ = eof_ = true;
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

// ---- navigation

void TableDataset::moveTo(int row, bool bof, bool eof) {
    bool moved = row != cur_ || bof != bof_ || eof != eof_;
    cur_ = row;
    bof_ = bof;
    eof_ = eof;
    if (moved)
        notify(DatasetEvent::Scrolled);
}

void TableDataset::checkBrowseMode() {
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
        if (modified())
            post();
        else
            cancel();
    }
}

void TableDataset::first() {
    checkActive("move in");
    checkBrowseMode();
    if (rows_.empty())
        moveTo(-1, true, true);
    else
        moveTo(0, true, false);
}

void TableDataset::last() {
    checkActive("move in");
    checkBrowseMode();
    if (rows_.empty())
        moveTo(-1, true, true);
    else
        moveTo(recordCount() - 1, false, true);
}

void TableDataset::next() {
    checkActive("move in");
    checkBrowseMode();
    if (cur_ + 1 < recordCount())
        moveTo(cur_ + 1, false, false);
    else
        moveTo(cur_, rows_.empty(), true);
}

void TableDataset::prior() {
    checkActive("move in");
    checkBrowseMode();
    if (cur_ > 0)
        moveTo(cur_ - 1, false, false);
    else
        moveTo(cur_, true, rows_.empty());
}

void TableDataset::setRecNo(int row) {
    checkActive("move in");
    int insertedAt = state_ == DatasetState::Insert ? cur_ : -1;
    int count = recordCount();
    checkBrowseMode();
    // Cancelling an unmodified insert took its row away: the rows after it moved up by one.
    if (insertedAt >= 0 && recordCount() < count && row > insertedAt)
        --row;
    if (row < 0 || row >= recordCount())
        throw std::out_of_range(name_ + ": no row " + std::to_string(row));
    moveTo(row, false, false);
}

TableDataset::Bookmark TableDataset::bookmark() const {
    return cur_ >= 0 ? rows_[cur_].id : 0;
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
    if (row == cur_ && (state_ == DatasetState::Edit || state_ == DatasetState::Insert))
        return buffer_[field];
    return decode(rows_[row].data, field);
}

void TableDataset::setValue(int field, Value v) {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        throw std::runtime_error(name_ + ": the dataset is not in edit or insert mode");
    if (field < 0 || field >= fieldCount())
        throw std::out_of_range(name_ + ": no field " + std::to_string(field));
    if (buffer_[field] == v && !badText_[field])
        return;
    buffer_[field] = std::move(v);
    badText_[field] = false;
    notify(DatasetEvent::ValueChanged, field);
}

void TableDataset::setText(int field, std::string_view text) {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        throw std::runtime_error(name_ + ": the dataset is not in edit or insert mode");
    if (field < 0 || field >= fieldCount())
        throw std::out_of_range(name_ + ": no field " + std::to_string(field));
    Value v;
    bool bad = false;
    if (!text.empty()) {
        std::int64_t i;
        double d;
        switch (fields_[field].type) {
        case FieldType::Integer:
            if (parseWhole(text, i)) {
                v = i;
            } else {
                v = std::string(text);
                bad = true; // refused at post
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
    if (buffer_[field] == v && badText_[field] == bad)
        return;
    buffer_[field] = std::move(v);
    badText_[field] = bad;
    notify(DatasetEvent::ValueChanged, field);
}

bool TableDataset::modified() const {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return false;
    return buffer_ != original_ || std::find(badText_.begin(), badText_.end(), true) != badText_.end();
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
    int rc = sqlite3_prepare_v2(connection(), text.c_str(), -1, &st.p, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, text);
    std::int64_t highest = 0;
    rc = sqlite3_step(st.p);
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_type(st.p, 0) != SQLITE_NULL)
            highest = sqlite3_column_int64(st.p, 0);
    } else if (rc != SQLITE_DONE) {
        fail(rc, text);
    }
    if (!highestKey_) {
        std::int64_t held = 0;
        for (const Row& r : rows_) {
            Value key = decode(r.data, k);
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
    badText_.assign(fields_.size(), false);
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
    int at = cur_ < 0 ? 0 : cur_ + 1;
    rows_.insert(rows_.begin() + at, Row{nullptr, nextId_++, 0});
    cur_ = at;
    bof_ = eof_ = false;
    startEdit(DatasetState::Insert);
    notify(DatasetEvent::RowsChanged);
    notify(DatasetEvent::StateChanged);
}

void TableDataset::edit() {
    checkActive("edit");
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return;
    if (rows_.empty()) {
        insert();
        return;
    }
    buffer_ = decodeAll(rows_[cur_].data);
    startEdit(DatasetState::Edit);
    notify(DatasetEvent::StateChanged);
}

void TableDataset::post() {
    checkActive("post to");
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return;
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (badText_[f])
            throw std::runtime_error(name_ + ": '" + std::get<std::string>(buffer_[f]) +
                                     "' is not a valid integer value for field '" + fields_[f].name + "'");
    Row& row = rows_[cur_];
    int k = keyIndex();
    if (state_ == DatasetState::Edit && !modified()) {
        cancel();
        return;
    }
    const char* data = encode(buffer_);
    if (row.change) {
        changes_.at(row.change).data = data; // an insert stays one insert, an update one update
    } else {
        Change c;
        c.kind = state_ == DatasetState::Insert ? ChangeKind::Insert : ChangeKind::Update;
        if (c.kind == ChangeKind::Update && k >= 0)
            c.key = decode(row.data, k); // the key as read names the row
        c.original = row.data;
        c.data = data;
        row.change = nextChange_++;
        changes_.emplace(row.change, std::move(c));
    }
    row.data = data;
    if (k >= 0)
        noteKey(buffer_[k]);
    state_ = DatasetState::Browse;
    buffer_.clear();
    original_.clear();
    badText_.clear();
    notify(DatasetEvent::RowsChanged);
    notify(DatasetEvent::StateChanged);
    if (afterPost_)
        afterPost_(*this);
}

void TableDataset::cancel() {
    if (state_ == DatasetState::Insert) {
        int at = cur_;
        rows_.erase(rows_.begin() + at);
        cur_ = rows_.empty() ? -1 : std::max(at - 1, 0);
        bof_ = eof_ = rows_.empty();
    } else if (state_ != DatasetState::Edit) {
        return;
    }
    state_ = DatasetState::Browse;
    buffer_.clear();
    original_.clear();
    badText_.clear();
    notify(DatasetEvent::RowsChanged);
    notify(DatasetEvent::StateChanged);
}

void TableDataset::remove() {
    checkActive("delete from");
    if (state_ == DatasetState::Insert) {
        cancel(); // the new row was never posted: deleting it is dropping it
        return;
    }
    bool wasEditing = state_ == DatasetState::Edit;
    if (rows_.empty())
        throw std::runtime_error(name_ + ": cannot delete from an empty dataset");
    state_ = DatasetState::Browse;
    buffer_.clear();
    original_.clear();
    badText_.clear();

    Row row = rows_[cur_];
    if (row.change) {
        auto it = changes_.find(row.change);
        if (it->second.kind == ChangeKind::Insert) {
            changes_.erase(it); // never written, so nothing to write
        } else {
            it->second.kind = ChangeKind::Delete;
            it->second.data = nullptr;
        }
    } else {
        Change c;
        c.kind = ChangeKind::Delete;
        int k = keyIndex();
        if (k >= 0)
            c.key = decode(row.data, k);
        changes_.emplace(nextChange_++, std::move(c));
    }
    rows_.erase(rows_.begin() + cur_);
    if (cur_ >= recordCount())
        cur_ = recordCount() - 1;
    bof_ = eof_ = rows_.empty();
    notify(DatasetEvent::RowsChanged);
    if (wasEditing)
        notify(DatasetEvent::StateChanged);
    if (afterDelete_)
        afterDelete_(*this);
}

// ---- writing

void TableDataset::applyUpdates() {
    if (!active_)
        return;
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
        if (modified())
            post();
        else
            cancel();
    }
    if (changes_.empty())
        return;

    int k = -1;
    if (!keyField_.empty()) {
        k = keyIndex();
        if (k < 0)
            throw std::runtime_error(name_ + ": the key field '" + keyField_ + "' is not a field of the dataset");
    }
    std::vector<std::uint32_t> order;
    order.reserve(changes_.size());
    for (ChangeKind kind : {ChangeKind::Delete, ChangeKind::Update, ChangeKind::Insert})
        for (const auto& [seq, change] : changes_)
            if (change.kind == kind)
                order.push_back(seq);
    std::size_t keyed =
        changes_.size() - static_cast<std::size_t>(std::count_if(changes_.begin(), changes_.end(), [](const auto& c) {
            return c.second.kind == ChangeKind::Insert;
        }));
    if (k < 0 && keyed > 0)
        throw std::runtime_error(name_ + ": cannot write to table '" + tableName_ + "': " + std::to_string(keyed) +
                                 " updated or deleted rows are pending and the dataset has no key field");

    const std::string table = quotedTable();
    std::string columns, marks;
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        columns += (f ? "," : "") + quoteId(fields_[f].name);
        marks += f ? ",?" : "?";
    }
    const std::string keyName = k >= 0 ? quoteId(fields_[k].name) : std::string();
    const std::string sqlDelete = "DELETE FROM " + table + " WHERE " + keyName + " = ?;";
    const std::string sqlInsert = "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ");";

    sqlite3* db = connection();
    // Prepared before the first BEGIN, so that a statement that does not compile writes nothing.
    Statement del, ins;
    auto prepare = [&](Statement& s, const std::string& text, ChangeKind kind) {
        bool needed =
            std::any_of(changes_.begin(), changes_.end(), [&](const auto& c) { return c.second.kind == kind; });
        if (!needed)
            return;
        int rc = sqlite3_prepare_v2(db, text.c_str(), -1, &s.p, nullptr);
        if (rc != SQLITE_OK)
            fail(rc, text);
    };
    prepare(del, sqlDelete, ChangeKind::Delete);
    // An update sets the columns that the edits changed, so that the indexes of the other columns
    // are left alone; one statement for each set of changed columns.
    struct Update {
        std::string text;
        Statement st;
    };
    std::map<std::string, Update> updates;
    std::vector<const std::string*> updateMasks(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Change& c = changes_.at(order[i]);
        if (c.kind != ChangeKind::Update)
            continue;
        std::string mask = changedFields(c.original, c.data);
        auto [it, added] = updates.try_emplace(mask);
        if (added && mask.find('1') != std::string::npos) {
            std::string settings;
            for (std::size_t f = 0; f < mask.size(); ++f)
                if (mask[f] == '1')
                    settings += (settings.empty() ? "" : ",") + quoteId(fields_[f].name) + " = ?";
            it->second.text = "UPDATE " + table + " SET " + settings + " WHERE " + keyName + " = ?;";
            int rc = sqlite3_prepare_v2(db, it->second.text.c_str(), -1, &it->second.st.p, nullptr);
            if (rc != SQLITE_OK)
                fail(rc, it->second.text);
        }
        updateMasks[i] = &it->first;
    }
    prepare(ins, sqlInsert, ChangeKind::Insert);
    auto bindValue = [](sqlite3_stmt* st, int index, const Value& v) {
        switch (v.index()) {
        case 1:
            return sqlite3_bind_int64(st, index, std::get<std::int64_t>(v));
        case 2:
            return sqlite3_bind_double(st, index, std::get<double>(v));
        case 3: {
            const std::string& s = std::get<std::string>(v);
            return sqlite3_bind_text64(st, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        default:
            return sqlite3_bind_null(st, index);
        }
    };
    // Binds a row's stored values straight from the row storage, each with its stored type.
    // With a mask, only the fields marked '1'. Returns the number of values bound.
    auto bindRow = [](sqlite3_stmt* st, const char* data, int count, const std::string* mask = nullptr) {
        const char* p = data;
        int i = 0;
        for (int f = 0; f < count; ++f) {
            if (mask && (*mask)[f] != '1') {
                p = p ? skipValue(p) : p;
                continue;
            }
            ++i;
            if (!p) {
                sqlite3_bind_null(st, i);
                continue;
            }
            unsigned char tag = static_cast<unsigned char>(*p);
            if (isIntTag(tag)) {
                sqlite3_bind_int64(st, i, getInt(tag, p + 1));
                p = skipValue(p);
            } else if (tag == TagReal) {
                double v;
                std::memcpy(&v, p + 1, 8);
                sqlite3_bind_double(st, i, v);
                p += 9;
            } else if (tag == TagText) {
                std::size_t n;
                p = getLength(p + 1, n);
                sqlite3_bind_text64(st, i, p, n, SQLITE_STATIC, SQLITE_UTF8);
                p += n;
            } else {
                sqlite3_bind_null(st, i);
                ++p;
            }
        }
        return i;
    };
    auto exec = [&](const char* text) {
        char* err = nullptr;
        int rc = sqlite3_exec(db, text, nullptr, nullptr, &err);
        sqlite3_free(err);
        return rc;
    };
    // Rows whose change was written are plain rows again.
    auto settleRows = [&] {
        for (Row& r : rows_)
            if (r.change && !changes_.count(r.change))
                r.change = 0;
    };

    // A row inserted with a null key into an integer primary key gets its key from the engine. The
    // row in memory takes that key, so that a later update or delete of it names the row it was
    // written as rather than "= NULL", which matches nothing.
    Statement keyOfRowid;
    bool keyOfRowidPrepared = false;
    auto readAssignedKey = [&]() -> std::optional<Value> {
        if (!keyOfRowidPrepared) {
            keyOfRowidPrepared = true;
            std::string text = "SELECT " + keyName + " FROM " + table + " WHERE rowid = ?;";
            if (sqlite3_prepare_v2(db, text.c_str(), -1, &keyOfRowid.p, nullptr) != SQLITE_OK)
                sqlite3_finalize(std::exchange(keyOfRowid.p, nullptr)); // a table without rowid
        }
        if (!keyOfRowid.p)
            return std::nullopt;
        sqlite3_bind_int64(keyOfRowid.p, 1, sqlite3_last_insert_rowid(db));
        std::optional<Value> key;
        if (sqlite3_step(keyOfRowid.p) == SQLITE_ROW) {
            switch (sqlite3_column_type(keyOfRowid.p, 0)) {
            case SQLITE_INTEGER:
                key = Value{static_cast<std::int64_t>(sqlite3_column_int64(keyOfRowid.p, 0))};
                break;
            case SQLITE_FLOAT:
                key = Value{sqlite3_column_double(keyOfRowid.p, 0)};
                break;
            case SQLITE_NULL:
                break;
            default:
                key = Value{std::string(reinterpret_cast<const char*>(sqlite3_column_text(keyOfRowid.p, 0)),
                                        static_cast<std::size_t>(sqlite3_column_bytes(keyOfRowid.p, 0)))};
            }
        }
        sqlite3_reset(keyOfRowid.p);
        return key;
    };
    // Once its transaction has committed, each such row in memory holds the key it was given.
    auto takeAssignedKeys = [&](const std::map<std::uint32_t, Value>& keys) {
        if (keys.empty())
            return;
        for (Row& r : rows_) {
            auto it = r.change ? keys.find(r.change) : keys.end();
            if (it == keys.end())
                continue;
            std::vector<Value> values = decodeAll(r.data);
            values[static_cast<std::size_t>(k)] = it->second;
            r.data = encode(values);
            noteKey(it->second);
        }
        notify(DatasetEvent::RowsChanged);
    };

    const int n = fieldCount();
    std::size_t done = 0;
    while (done < order.size()) {
        std::size_t end = std::min(done + kStatementsPerTransaction, order.size());
        std::map<std::uint32_t, Value> assignedKeys;
        int rc = exec("BEGIN;");
        if (rc != SQLITE_OK) {
            settleRows();
            fail(rc, "BEGIN;");
        }
        for (std::size_t i = done; i < end; ++i) {
            const Change& c = changes_.at(order[i]);
            sqlite3_stmt* st = nullptr;
            const std::string* text = nullptr;
            if (c.kind == ChangeKind::Delete) {
                text = &sqlDelete;
                st = del.p;
                bindValue(st, 1, c.key);
            } else if (c.kind == ChangeKind::Update) {
                Update& u = updates.at(*updateMasks[i]);
                if (!u.st.p)
                    continue; // edited back to the values as read: nothing to write
                text = &u.text;
                st = u.st.p;
                int bound = bindRow(st, c.data, n, updateMasks[i]);
                bindValue(st, bound + 1, c.key);
            } else {
                text = &sqlInsert;
                st = ins.p;
                bindRow(st, c.data, n);
            }
            rc = sqlite3_step(st);
            if (rc != SQLITE_DONE) {
                std::string message = sqlite3_errmsg(db);
                sqlite3_reset(st);
                exec("ROLLBACK;");
                settleRows();
                std::string what = *text;
                if (c.kind != ChangeKind::Insert)
                    what += " -- the row with " + fields_[k].name + " = " + displayText(c.key);
                else if (k >= 0)
                    what += " -- the new row with " + fields_[k].name + " = " + displayText(decode(c.data, k));
                int primary = rc & 0xff;
                if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
                    message += ": the file " + fileName_.string() + " is locked by another program";
                throw DatabaseError(name_, rc, message, what);
            }
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            if (c.kind == ChangeKind::Insert && k >= 0 && isNull(decode(c.data, k)))
                if (auto key = readAssignedKey())
                    assignedKeys.emplace(order[i], std::move(*key));
        }
        rc = exec("COMMIT;");
        if (rc != SQLITE_OK) {
            std::string message = sqlite3_errmsg(db);
            exec("ROLLBACK;");
            settleRows();
            int primary = rc & 0xff;
            if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
                message += ": the file " + fileName_.string() + " is locked by another program";
            throw DatabaseError(name_, rc, message, "COMMIT;");
        }
        takeAssignedKeys(assignedKeys);
        for (std::size_t i = done; i < end; ++i)
            changes_.erase(order[i]);
        done = end;
    }
    settleRows();
}

std::string TableDataset::changedFields(const char* before, const char* after) const {
    if (!before || !after)
        return std::string(fields_.size(), '1');
    std::string mask(fields_.size(), '0');
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        const char* b = skipValue(before);
        const char* a = skipValue(after);
        if (b - before != a - after || std::memcmp(before, after, static_cast<std::size_t>(b - before)) != 0)
            mask[f] = '1';
        before = b;
        after = a;
    }
    return mask;
}

int TableDataset::executeStatement(const std::string& text) {
    sqlite3* db = connection();
    Statement st;
    int rc = sqlite3_prepare_v2(db, text.c_str(), -1, &st.p, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, text);
    if (!st.p)
        return 0;
    while ((rc = sqlite3_step(st.p)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(rc, text);
    return sqlite3_changes(db);
}

std::size_t TableDataset::memoryUsage() const {
    return sizeof(*this) + rows_.capacity() * sizeof(Row) + arena_.bytes() + fields_.capacity() * sizeof(Field) +
           changes_.size() * (sizeof(Change) + 4 * sizeof(void*));
}

} // namespace jov
