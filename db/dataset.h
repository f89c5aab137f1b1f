#pragma once
// The dataset interface that windows and data-aware controls work over: an in-memory, navigable
// set of rows with one current row, an edit buffer, and observers that learn of every change.
// The SQLite table dataset implements it, and so does the import's dataset over a text file.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace jov {

// A value as SQLite holds it: null, an integer, a real number or UTF-8 text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool isNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

// The capital of a letter a to z; every other byte as it is. Names and declared types are folded
// by this, never through the locale: in Turkish the capital of "i" is not "I".
constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// The small letter of a letter A to Z; every other byte as it is.
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Two names the same but for the case of the letters A to Z, as field and column names are
// matched. Other bytes must be equal, so that the result does not hang on the locale.
bool equalsNoCase(std::string_view a, std::string_view b);

// A value as a dataset holds it, its text borrowed from the dataset: what a reader of many values at
// once (a sort, a copy) takes, so as to make no Value of each. It is good until the dataset's rows
// or its edit buffer next change.
struct ValueView {
    enum class Kind : unsigned char { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view text;
};

// The view of a value, its text borrowed from v.
ValueView viewOf(const Value& v);

// The text a control shows for a value: empty for null, decimal digits for an integer,
// the shortest text that reads back as the same double for a real, the text itself otherwise.
std::string displayText(const Value& v);
// The same text without making a string: a number's is written into buffer, a text is the view's own.
using NumberText = char[32];
std::string_view displayText(const ValueView& v, NumberText& buffer);

enum class FieldType {
    Integer, // declared "integer" (or "int"...)
    Real,    // declared real, float, double, numeric
    VarChar, // declared varchar(n): a text field of declared size n
    Text,    // declared text, or anything else: long text
};

struct Field {
    std::string name;
    FieldType type = FieldType::Text;
    int size = 0; // declared size of a varchar(n); 0 otherwise. It never cuts a value.
};

enum class DatasetState { Inactive, Browse, Edit, Insert };

enum class DatasetEvent {
    Opened,       // rows were read
    Closed,       // rows were dropped
    StateChanged, // Browse / Edit / Insert changed
    Scrolled,     // the current row moved
    RowsChanged,  // rows were inserted, deleted, posted or cancelled: redisplay everything
    RowsAdded,    // rows were added after the last one; those before, and their order, are as they were
    ValueChanged, // one field of the current row changed in the edit buffer (field index given)
};

class Dataset;

class DatasetObserver {
public:
    virtual ~DatasetObserver() = default;
    // field is the field index for ValueChanged, -1 otherwise.
    virtual void datasetEvent(Dataset& dataset, DatasetEvent event, int field) = 0;
    // The dataset is being destroyed: forget it. A window's datasets go before the data sources
    // and controls that Qt deletes as its children, so an observer may well outlive its dataset.
    virtual void datasetDestroyed(Dataset& /*dataset*/) {}
};

class Dataset {
public:
    Dataset();
    virtual ~Dataset();

    // The name that error messages give the dataset (e.g. "Sqlite3DS_authors").
    virtual std::string name() const = 0;

    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool active() const = 0;
    virtual DatasetState state() const = 0;

    // Navigation over the rows in memory. With no rows, recNo() is -1 and bof() and eof() are true.
    //
    // Moving, inserting or selecting a row (first, prior, next, last, setRecNo, insert, and any
    // other call that makes another row current) posts a modified edit and cancels an unmodified
    // one, before it acts. The dataset is the one owner of this rule: a control or a window calls
    // the move alone and never posts or cancels ahead of it, for a cancelled insert takes its row
    // away and the rows after it move up by one. A post that is refused (a typed text that is no
    // value for its field) throws, and the dataset stays where it was, still editing.
    virtual void first() = 0;
    virtual void prior() = 0;
    virtual void next() = 0;
    virtual void last() = 0;
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    virtual int recordCount() const = 0;
    virtual int recNo() const = 0; // 0-based index of the current row, -1 when there is none
    // Makes row current, as a click in a grid does. row counts the rows as they stand when it is
    // called, so that after an unmodified insert is cancelled it is still the row that was clicked.
    virtual void setRecNo(int row) = 0;

    virtual int fieldCount() const = 0;
    virtual const Field& field(int index) const = 0;
    virtual int fieldIndex(std::string_view name) const = 0; // case-insensitive; -1 when absent
    // fieldIndex of a field the caller needs: throws «<dataset>: Field '<name>' not found» when absent.
    int requiredFieldIndex(std::string_view name) const;

    // The value of a field in any row held in memory. For the current row while it is being
    // edited or inserted, the edit buffer's value.
    virtual Value value(int row, int field) const = 0;
    // The same value, its text borrowed from the dataset (see ValueView).
    virtual ValueView valueView(int row, int field) const = 0;
    // The values of field in every row, in the statement's order (see statementOrder), for a sort,
    // without a call for each: the kind of each value, and for a number its 64 bits (an integer's,
    // or a double's). A text's kind alone: valueView reads it.
    virtual void readNumbers(int field, std::vector<ValueView::Kind>& kinds, std::vector<std::uint64_t>& bits) const;

    // Whether the value is a blob that the file holds, which value() gives as its bytes (a text);
    // false while the row is being edited.
    virtual bool isBlob(int /*row*/, int /*field*/) const { return false; }

    // The current row's value; throws std::runtime_error naming the field when there is none.
    Value fieldValue(std::string_view name) const;

    // Changes the current row's edit buffer; the dataset must be in Edit or Insert state.
    virtual void setValue(int field, Value v) = 0;
    void setFieldValue(std::string_view name, Value v);

    // A text the user typed into a control for the field. Empty text sets null. An integer field
    // takes a whole number as an integer; any other text is refused at post with an error that
    // names the field and the text.
    virtual void setText(int field, std::string_view text) = 0;

    virtual void insert() = 0;         // a new row after the current one, in Insert state
    virtual void edit() = 0;           // the current row into Edit state
    virtual void post() = 0;           // keeps the edit buffer; pending until written
    virtual void cancel() = 0;         // drops the edit buffer
    virtual void remove() = 0;         // deletes the current row (the navigator's "delete")
    virtual bool modified() const = 0; // the edit buffer differs from the row
    // The edit in progress would change nothing, so that a post cancels it: an edit with no field
    // changed, or an insert that an edit began on an empty dataset with every field as it began.
    virtual bool changesNothing() const = 0;
    // Throws why remove() would refuse the current row, so that the user is told before being asked.
    virtual void checkRemovable() const {}

    // Posts a modified edit and cancels an unmodified one, leaving the dataset in Browse state, as
    // every move does first. A refused post throws and leaves the edit as it was.
    virtual void settleEdit() = 0;

    // The order of the rows. Until one is set they stand in the order the statement returned them;
    // a dataset that can order them (canOrder()) then shows them in the order set, and every row
    // number of this interface (value, recNo, setRecNo, first, next...) counts the rows as they
    // stand in it, so that every control and every reader agrees on "next" without knowing of it.
    // An open (a new statement, or the same one read afresh) drops it.
    virtual bool canOrder() const { return false; }
    // Whether the rows stand in an order that was set rather than in the statement's.
    virtual bool ordered() const { return false; }
    // The rows, as numbered now, in the order the statement returned them (rows inserted since go
    // after the row they were inserted after): what a stable sort starts from.
    std::vector<int> statementOrder() const;
    // The same into rows, whose room is kept from one call to the next.
    virtual void statementOrder(std::vector<int>& rows) const;
    // Puts the rows in order: order[i] is the row, as numbered now, that stands at i, and order holds
    // each row once. The current row stays current, at its new place. Throws std::logic_error while
    // an edit is in progress (settle it first) and std::invalid_argument for an order that does not
    // hold each row once; either leaves the rows as they stood.
    virtual void setOrder(const std::vector<int>& order);
    // The same, each row named by its place in statementOrder(): what a sort that read the rows in
    // the statement's order gives.
    virtual void setStatementOrder(const std::vector<int>& places);
    // Back to the statement's order, keeping the current row.
    virtual void clearOrder() {}

    void addObserver(DatasetObserver* observer);
    void removeObserver(DatasetObserver* observer);

    // A number that changes whenever the rows held or their values may have changed: at every event
    // but a move, a change of state or a new order of the same rows. No two datasets, nor one
    // dataset at two times, share one, so that a reader may keep what it read of a dataset for as
    // long as the number stays the same.
    std::uint64_t valuesVersion() const { return valuesVersion_; }

protected:
    void notify(DatasetEvent event, int field = -1);
    // RowsChanged for the same rows in a new order, which keeps valuesVersion.
    void notifyNewOrder();

private:
    void tell(DatasetEvent event, int field);

    std::vector<DatasetObserver*> observers_;
    std::uint64_t valuesVersion_;
};

} // namespace jov
