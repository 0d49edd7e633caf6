#pragma once

#include "db/RowStore.h"
#include "db/Types.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {

class Connection;
class Cursor;

/// A statement and its result on one connection (the role of the query components): open a
/// text as a query, or execute it without a result; rows are fetched on demand in blocks.
/// The text is used as given: a colon is ordinary text, there are no parameters.
///
/// The current record: after open() it is the first row, with bof() true and eof() true only
/// when there are no rows. first() sets bof(); last() fetches everything and sets eof(); next()
/// past the last row sets eof() without moving, prior() before the first sets bof() without
/// moving; any real move clears both.
///
/// A result can end before its last row: a fetch that fails (the server stopped, the session
/// ended, a value the server cannot compute) cuts it off where it stood. The rows fetched so
/// far stay, isIncomplete() tells it, and nothing more is asked of the server until the query
/// runs again (open, refresh). Such a failure is not thrown: the moves and fetches that met
/// it end at the last row there is, and fetchFailed() hands the message to the dataset's
/// owner, the one who reports it.
class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(Connection& connection, QObject* parent = nullptr);
    ~Dataset() override;

    void setSql(std::string text) { sql_ = std::move(text); }
    const std::string& sql() const { return sql_; }

    /// Runs sql() as a query and fetches its first block; throws db::Error.
    void open();
    /// Runs sql() without a result; throws db::Error.
    void execSql();
    /// Ends any open result, also a half-fetched one; harmless when closed.
    void close();
    bool isActive() const { return active_; }

    /// The fields of the open result; empty while closed.
    const std::vector<Field>& fields() const { return fields_; }

    /// Rows fetched so far.
    std::size_t rowCount() const { return rows_.rows(); }
    /// True when no further row will come: the result was read to its end or cut off.
    bool allFetched() const { return cursor_ == nullptr; }
    /// A fetch waits for its rows (the window repaints meanwhile); fetchMore() does nothing
    /// until it is back.
    bool isFetching() const { return fetching_; }
    /// Why an open result ended before its last row.
    enum class CutOff {
        None, ///< not cut off: whole, or still to be fetched
        Failed, ///< a fetch failed (fetchError() says why)
        Stopped, ///< stopFetching() ended it
        ReadOut, ///< readRest() handed the rest on without keeping it
        ReadOutLost, ///< as ReadOut, but the rows handed on did not reach their place
    };
    CutOff cutOff() const { return cutOff_; }
    /// True when the open result ended before its last row (cutOff() says why).
    bool isIncomplete() const { return cutOff_ != CutOff::None; }
    /// The message of the failure that cut the result off; empty when none did.
    const std::string& fetchError() const { return fetchError_; }
    /// Ends the open result where it stands, as incomplete, without a failure (a fetch the user
    /// stopped: a later fetch that fails with db::Stopped ends so as well; in open() it fails
    /// the query).
    /// Harmless when every row is there or the dataset is closed.
    void stopFetching();
    /// Reads the rest of the result, block by block into a store of its own, and hands each
    /// block to `take` (false: stop), so those rows are never held here: the dataset keeps the
    /// rows it had, and when any came this way its result is cut off as read out. A failed
    /// fetch ends it as in fetchMore (cut off, fetchFailed emitted). True when the result was
    /// read to its end and every block taken.
    bool readRest(const std::function<bool(const RowStore& block)>& take);
    /// The rows readRest() handed on did not reach their place (the file they were written to
    /// was not saved): a result cut off as ReadOut says so from now on (resultCutOff() again).
    void readOutLost();
    /// Rows that open() and refresh() fetch before they return.
    static constexpr std::size_t kFirstBlock = 1000;
    /// Fetches up to maxRows further rows; returns how many came. Emits rowsFetched. A failure
    /// cuts the result off (see the class comment).
    std::size_t fetchMore(std::size_t maxRows);
    void fetchAll();
    Cell cell(std::size_t row, std::size_t column) const { return rows_.cell(row, column); }

    /// The current record: its index, and its values (a field's text, NULL as isNull).
    std::size_t recNo() const { return recNo_; }
    Cell currentCell(std::size_t column) const;
    bool isEmpty() const { return rows_.rows() == 0; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void first();
    void prior();
    void next();
    void last();
    /// Moves to a fetched row (the grid's current row).
    void moveTo(std::size_t row);
    /// Runs the query again, afresh also after a cut-off result, and stays on the same record
    /// number as far as rows exist. When the query fails the dataset is closed and the failure
    /// goes to fetchFailed(), not thrown.
    void refresh();

signals:
    /// Opened or closed.
    void activeChanged(bool active);
    /// Rows [first, last] were appended.
    void rowsFetched(std::size_t first, std::size_t last);
    /// The current record moved (or bof/eof changed).
    void currentChanged(std::size_t recNo);
    /// The rows were replaced (refresh).
    void dataReset();
    /// The open result became incomplete (isIncomplete()); its rows stay.
    void resultCutOff();
    /// Reading the result failed: a fetch (the result is cut off, its rows stay) or the query
    /// run again by refresh() (the dataset is closed). Emitted once per failure, after the
    /// dataset's state is settled; the owner reports it (the main window: the results log and
    /// the error report), so the views that caused the fetch report nothing themselves.
    void fetchFailed(const std::string& message);

private:
    friend class Connection;
    /// The connection is being destroyed: the dataset is closed and stays unbound.
    void connectionGone();
    Connection& connection() const;
    // Fetches until row `row` exists or the result ends.
    bool ensureRow(std::size_t row);
    void setCurrent(std::size_t recNo, bool bof, bool eof);
    void runQuery();
    /// Ends the result where it stands as incomplete (the caller announces it).
    void cut(CutOff why, std::string error = {});
    /// One fetch of up to maxRows rows into `rows`; a failure cuts the result off and gives
    /// its message (the caller announces both).
    std::optional<std::string> fetchInto(RowStore& rows, std::size_t maxRows);

    Connection* connection_;
    std::string sql_;
    bool active_ = false;
    std::unique_ptr<Cursor> cursor_;
    std::vector<Field> fields_;
    RowStore rows_;
    std::size_t recNo_ = 0;
    bool bof_ = true;
    bool eof_ = true;
    CutOff cutOff_ = CutOff::None;
    std::string fetchError_;
    bool fetching_ = false;
};

} // namespace db
