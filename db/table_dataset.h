#pragma once
// The table dataset: an in-memory, navigable copy of one statement's rows over the index
// database file, with its own connection. Inserts, edits and deletes stay pending in memory,
// per row, until applyUpdates() writes them to one table with prepared statements.

#include "db/change_writer.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/navigable_dataset.h"
#include "db/row_codec.h"
#include "db/whole_number.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct sqlite3;

namespace jov {

struct Statement;

class TableDataset : public NavigableDataset {
    struct Read; // what one reading of a statement gives: its fields and rows

public:
    using Handler = std::function<void(TableDataset&)>;
    using Bookmark = std::uint32_t; // 0 is no row

    explicit TableDataset(std::string name);
    ~TableDataset() override; // closes, saving first when set to save on close; never throws
    TableDataset(const TableDataset&) = delete;
    TableDataset& operator=(const TableDataset&) = delete;

    // The rows of one statement read on a thread of their own, on a connection of their own, from
    // the moment it is made, while the program does other work: for a dataset that opens on the
    // same file and statement later (useReadAhead). They stand for a reading at that open only
    // while the file holds the same rows: when another connection has changed the file since the
    // read began, or the read failed, the open reads the file itself as ever, and reports what
    // fails then.
    class ReadAhead {
    public:
        // Starts the read. name: the dataset's, which its connection carries.
        ReadAhead(std::filesystem::path file, std::string statement, std::string name);
        ~ReadAhead(); // waits for the read to end
        ReadAhead(const ReadAhead&) = delete;
        ReadAhead& operator=(const ReadAhead&) = delete;

        const std::filesystem::path& file() const { return file_; }
        const std::string& statement() const { return statement_; }
        // Waits for the read: the number of its rows when it read them all and the file still holds
        // them; none otherwise.
        std::optional<int> rowCount();

    private:
        friend class TableDataset;
        // Waits for the read; whether its rows are whole and still the file's. Rows that are not
        // are let go.
        bool current();

        std::filesystem::path file_;
        std::string statement_;
        std::string name_;
        std::optional<Connection> connection_;
        std::unique_ptr<Read> read_; // null when the read failed
        std::int64_t version_ = 0;   // the file's data version before the read
        std::thread thread_;
    };

    // The next open takes these rows instead of reading the file when they are of its file and its
    // statement (and the file still holds them); they go either way at that open.
    void useReadAhead(std::shared_ptr<ReadAhead> rows) { readAhead_ = std::move(rows); }
    // The statement an open runs: the SQL text, or the table's rows when it is empty.
    std::string statementText() const { return sql_.empty() ? tableStatement(tableName_) : sql_; }
    static std::string tableStatement(const std::string& table) { return "Select * from " + table + ";"; }

    // Settings. A new file name or SQL text acts at the next open.
    void setFileName(const std::filesystem::path& path);
    const std::filesystem::path& fileName() const { return fileName_; }
    void setTableName(std::string table) { tableName_ = std::move(table); }
    const std::string& tableName() const { return tableName_; }
    // The statement open runs; when empty, "Select * from " + table + ";".
    void setSql(std::string sql) { sql_ = std::move(sql); }
    const std::string& sql() const { return sql_; }
    void setKeyField(std::string field) { keyField_ = std::move(field); }
    const std::string& keyField() const { return keyField_; }
    // Each inserted row takes the next key: one more than the highest of the file's keys, of the
    // codes in the columns that use them (addKeyUse), and of the keys this dataset holds or has
    // pending, taken when the row is inserted. Above the highest whole number no key is left: the
    // row goes with a null key, for the file to choose an unused one, which is read back.
    void setAutoKey(bool on) { autoKey_ = on; }
    bool autoKey() const { return autoKey_; }
    // Close writes the pending changes first.
    void setSaveOnClose(bool on) { saveOnClose_ = on; }
    bool saveOnClose() const { return saveOnClose_; }
    void setAfterPost(Handler h) { afterPost_ = std::move(h); }
    void setAfterDelete(Handler h) { afterDelete_ = std::move(h); }
    // The values a new row starts with beside its key: called by insert while the row that was
    // current still is (recNo() is -1 on an empty dataset), with the new row's values by field.
    // They count as the row as inserted, not as changes of it: an insert left as it began is
    // dropped, as an empty one is.
    using NewRowValues = std::function<void(TableDataset&, std::vector<Value>& values)>;
    void setNewRowValues(NewRowValues f) { newRowValues_ = std::move(f); }
    // Told what a write did beyond the changes asked for: a new row written with another key.
    void setNotice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }

    // Another dataset whose field holds keys of this dataset's rows, as the index lines' cod_author
    // holds authors' keys. When a new row here, whose key this dataset chose, finds that key taken
    // in the file by another program, it is written with the next free key, and the referrer's rows
    // that named the new row by its old key follow it: in the file, in the same transaction, those
    // the referrer wrote while the new row was pending (found by their own keys); in memory, those
    // and the referrer's pending ones. Either dataset may go first; the link goes with it.
    void addReferrer(TableDataset& referrer, std::string field);

    // Another table's column that holds this table's keys, as jov_idx.cod_author holds authors' keys:
    // a new key is above every code it holds, so that a line left with a removed row's code never
    // names the next new row; and keyUseCount counts the rows that use a key.
    void addKeyUse(std::string table, std::string column);
    // The rows of the file that hold key in a column given to addKeyUse. Throws DatabaseError.
    std::int64_t keyUseCount(const Value& key);
    // Runs before a row is deleted, given the key it was read with; throws to refuse the delete,
    // before anything is pending (and, through checkRemovable, before the user is asked).
    void setBeforeDelete(std::function<void(const Value& key)> h) { beforeDelete_ = std::move(h); }

    // This dataset's field holds keys of another table's rows (cod_author: pk_authors of authors).
    // A write that sets the field to a key that the file no longer holds is refused for that row
    // alone, which stays pending: «the author with pk_authors = 101 was removed by another program;
    // choose the author again» (what: "author"). A key still pending as a new row in a dataset
    // this one is a referrer of (addReferrer) is on its way to the file, and passes.
    void addReference(std::string field, std::string table, std::string key, std::string what);

    // Dataset
    std::string name() const override { return name_; }
    // Reads every row of the statement; does nothing when already open. Throws DatabaseError
    // when the statement fails to compile or while it is stepped (then no rows are kept).
    void open() override;
    // With save on close, writes the pending changes first; when that fails the dataset stays
    // open with its changes and the error is thrown. Otherwise drops the rows and the changes.
    void close() override;
    bool active() const override { return active_; }

    int recordCount() const override { return static_cast<int>(rows_.size()); }

    // The rows stand in the order set until the next open; edits, inserts and deletes keep it (a
    // new row stands after the row it was inserted after, in the statement's order as well).
    bool canOrder() const override { return true; }
    bool ordered() const override { return ordered_; }
    using Dataset::statementOrder;
    void statementOrder(std::vector<int>& rows) const override;
    void setOrder(const std::vector<int>& order) override;
    void setStatementOrder(const std::vector<int>& places) override;
    void clearOrder() override;
    // A bookmark names the current row for as long as it is held; gotoBookmark returns false
    // (and stays put) when the row is gone.
    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark b);

    Value value(int row, int field) const override;
    bool isBlob(int row, int field) const override;
    ValueView valueView(int row, int field) const override;
    void readNumbers(int field, std::vector<ValueView::Kind>& kinds, std::vector<std::uint64_t>& bits) const override;
    void setValue(int field, Value v) override;
    void setText(int field, std::string_view text) override;

    void insert() override;
    // Edit and remove refuse a row read without a value in its key field: apply could not name it.
    bool modified() const override;

    // Writes the pending changes: first posts an edit in progress when it was modified (else
    // cancels it), then deletes, updates and inserts, at most 400 per transaction, each under a
    // savepoint of its own (db/change_writer.h). A change that the file refuses stays pending alone
    // and the others are written. An update whose row another program deleted can never be written:
    // it is dropped with its row, and when nothing else is left pending the rows are read afresh, as
    // the file holds them, on the row that was current where it is still there. Either kind then
    // makes it throw ChangesNotWrittenError, naming each change and its reason, once everything else
    // is written. A failure of the file itself (locked, not writable) rolls the transaction back:
    // the changes not yet committed stay pending and DatabaseError is thrown with the failing
    // statement and the engine's message. Without a key field only inserts can be written: a
    // pending update or delete makes it throw, writing nothing.
    void applyUpdates();
    // Rows with an insert, update or delete waiting to be written.
    std::size_t pendingCount() const { return changes_.size(); }

    // The first column of the first row of a statement run on this dataset's connection, null when
    // it gives no row; the rows in memory are untouched. Throws DatabaseError.
    Value scalar(const std::string& text);

    // Runs the first statement of the text on this dataset's connection, stepping it to the end;
    // the rows in memory are untouched. Returns the number of rows it changed. Throws
    // DatabaseError when it fails to compile or while it runs.
    int executeStatement(const std::string& text);

    // A statement prepared once on this dataset's connection and run again for each set of values,
    // so that the engine parses its text once. The rows in memory are untouched. It must go before
    // the dataset's connection closes.
    class RepeatedStatement {
    public:
        RepeatedStatement(RepeatedStatement&&) noexcept;
        ~RepeatedStatement();
        // Binds the values as texts to the parameters in order (an empty value is the empty text,
        // never NULL), steps the statement to the end and resets it. A value that holds a NUL is
        // refused before it is bound, as a statement's text that holds one is. Throws DatabaseError.
        void run(std::span<const std::string_view> values);

    private:
        friend class TableDataset;
        RepeatedStatement(TableDataset& dataset, std::string text);
        TableDataset* dataset_;
        std::string text_;
        std::unique_ptr<Statement> statement_;
    };
    // Throws DatabaseError when the text fails to compile or holds no statement.
    RepeatedStatement prepareRepeated(const std::string& text);

    // Bytes held for the rows (row table, row storage, pending list, and what a new order of them
    // is made in), for the benchmarks.
    std::size_t memoryUsage() const;

    // The dataset's connection, opened when it is not yet, for work done on it beside the dataset's
    // own statements and within the same transaction (the program's own tables, db/extras.h).
    sqlite3* connectionHandle() { return connection(); }

private:
    struct Row {
        const char* data; // encoded values; nullptr for an inserted row not yet posted (all null)
        Bookmark id;
        std::uint32_t change; // sequence number of its pending change, 0 when none
    };
    // Steps the statement to its end on db: its fields and every row, carved from an arena of
    // their own, the rows' ids from 1. Throws DatabaseError naming name and file.
    static Read readRows(sqlite3* db, const std::string& text, const std::string& name,
                         const std::filesystem::path& file);
    // The rows read become the dataset's, open on them.
    void takeRows(Read read);
    sqlite3* connection();
    void closeConnection();
    [[noreturn]] void fail(int code, const std::string& statement = {}) const;
    void prepare(const std::string& text, Statement& st);
    void startEdit(DatasetState state);
    void beginEdit(int row) override;
    void storeEdit(int row) override;
    void afterPosted() override;
    void endEdit() override;
    void dropInsertedRow(int row) override;
    void checkDeletable(int row) const override;
    void deleteRow(int row) override;
    void afterDeleted() override;
    void checkRowHasKey(const Row& row, const char* done) const;
    int keyIndex() const; // -1 without a key field
    std::int64_t heldHighestKey();
    // The key a new row takes; none when the highest whole number is taken.
    std::optional<std::int64_t> nextKey();
    void reread();
    void removeGoneRows(const std::vector<std::uint32_t>& gone);
    // The keys that this dataset chose for its pending new rows.
    std::vector<Value> chosenNewKeys() const;
    void noteReferences(const std::vector<std::uint32_t>& written, const std::map<std::uint32_t, Value>& keys);
    std::string followNewKey(const NewKey& k);
    std::vector<Value> followKey(const std::string& field, const Value& from, const Value& to,
                                 const std::vector<Value>& written);
    void noteKey(const Value& key);
    void dropRows();
    std::size_t indexOf(int place) const {
        return ordered_ ? static_cast<std::size_t>(order_[static_cast<std::size_t>(place)])
                        : static_cast<std::size_t>(place);
    }
    Row& rowAt(int place) { return rows_[indexOf(place)]; }
    const Row& rowAt(int place) const { return rows_[indexOf(place)]; }
    int placeOf(std::size_t index) const; // the place of rows_[index]
    // setOrder and setStatementOrder: order names each row by its place, or by its index in rows_.
    void placeRows(const std::vector<int>& order, bool byIndex);
    void placeRow(int at, Row row);
    void eraseRow(int at);
    std::string quotedTable() const;
    void settleRows();

    std::string name_;
    std::filesystem::path fileName_;
    std::string tableName_;
    std::string sql_;
    std::string keyField_;
    bool autoKey_ = false;
    bool saveOnClose_ = false;
    Handler afterPost_;
    Handler afterDelete_;
    NewRowValues newRowValues_;
    std::function<void(const std::string&)> notice_;
    std::function<void(const Value&)> beforeDelete_;
    std::vector<KeyUse> keyUses_;
    std::vector<Reference> references_;

    struct Referrer {
        TableDataset* dataset;
        std::string field;
    };
    std::vector<Referrer> referrers_;
    std::vector<TableDataset*> targets_; // the datasets this one is a referrer of
    // Rows that referrers wrote while they named a new row of this dataset still pending.
    std::vector<ReferringRow> writtenReferences_;

    // Opened through the one owner of connections, at the first statement (or taken with the rows
    // read ahead); db_ is its handle.
    std::optional<Connection> connection_;
    std::shared_ptr<ReadAhead> readAhead_;
    sqlite3* db_ = nullptr;
    bool active_ = false;
    // The rows in the statement's order (a row inserted stands after the row it was inserted
    // after), whatever order they are shown in.
    std::vector<Row> rows_;
    // The values read as blobs (a row's id and the field), which value() gives as their bytes.
    std::vector<std::pair<Bookmark, int>> blobs_;
    // While ordered_, the index in rows_ of the row shown at each place: row numbers of the Dataset
    // interface are places.
    std::vector<int> order_;
    bool ordered_ = false;
    // What setOrder works in, kept from one order to the next, so that a sort after the first
    // allocates nothing here: the room of the order before, and the rows placed.
    std::vector<int> spareOrder_;
    std::vector<bool> placed_;
    Arena arena_;
    Bookmark nextId_ = 1;

    // The edit buffer of the current row in Edit or Insert state.
    std::vector<Value> buffer_;
    std::vector<Value> original_;
    // For each field, Ok or why its typed text is no whole number for an integer field.
    std::vector<WholeNumber::Status> badText_;
    // For each field, whether its typed text holds a NUL: refused at post, unless it is the field's
    // text as read. A value the program sets is stored as it is.
    std::vector<bool> typedNul_;

    PendingChanges changes_;
    std::uint32_t nextChange_ = 1;
    std::optional<std::int64_t> highestKey_;
};

} // namespace jov
