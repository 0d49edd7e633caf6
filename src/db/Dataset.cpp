/*
 * Runs a statement on its connection's session and keeps the rows in memory, fetching further
 * blocks as navigation needs them. While cursor_ is set, more rows may follow; once it is null,
 * cutOff_ tells a result that was cut short from one read to its end. After the first block,
 * fetches go through fetchInto(), which turns a failure into a cut so that the rows already read
 * stay usable. Navigation reports through setCurrent(), which stores the position and both end
 * flags before it signals.
 */
#include "db/Dataset.h"

#include "db/Connection.h"
#include "db/Session.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <exception>
#include <optional>

namespace db {

namespace {
constexpr std::size_t kFetchAllBlock = 10000;

// A call on the session or its cursor. A session the server ended is made known to its
// connection, which fails every later call at once (Connection::sessionLost).
template <class Call> auto watched(Connection* connection, Call call)
{
    try {
        return call();
    } catch (const SessionLost&) {
        if (connection)
            connection->noteSessionLost();
        throw;
    }
}

} // namespace

Dataset::Dataset(Connection& connection, QObject* parent)
    : QObject(parent)
    , connection_(&connection)
{
    connection.attach(this);
}

Dataset::~Dataset()
{
    // The cursor is released while the dataset is still attached. A connection destroyed earlier
    // has already cleared connection_, so there is no list to leave.
    cursor_.reset();
    if (connection_)
        connection_->detach(this);
}

void Dataset::connectionGone()
{
    // Closing comes first, while the connection is still set. Afterwards connection() throws and
    // the destructor skips detach().
    close();
    connection_ = nullptr;
}

Connection& Dataset::connection() const
{
    if (!connection_)
        throw Error(Connection::kNotConnected);
    return *connection_;
}

void Dataset::runQuery()
{
    cutOff_ = CutOff::None;
    fetchError_.clear();
    cursor_ = watched(connection_, [&] { return connection().session().query(sql_); });
    fields_ = cursor_->fields();
    rows_.reset(fields_.size());
    try {
        // A fetch under way: the window may repaint while it waits (see isFetching).
        const QScopedValueRollback fetching(fetching_, true);
        if (!watched(connection_, [&] { return cursor_->fetch(rows_, kFirstBlock); }))
            cursor_.reset();
    } catch (...) {
        // Without its first block the result does not count as opened: everything is dropped and
        // the exception goes to the caller, unlike failures in later blocks.
        cursor_.reset();
        fields_.clear();
        rows_.reset(0);
        throw;
    }
}

void Dataset::open()
{
    close();
    runQuery();
    active_ = true;
    emit activeChanged(true);
    if (rows_.rows() > 0)
        emit rowsFetched(0, rows_.rows() - 1);
    setCurrent(0, true, rows_.rows() == 0);
}

void Dataset::execSql()
{
    close();
    watched(connection_, [&] { connection().session().execute(sql_); });
}

void Dataset::close()
{
    if (!active_ && !cursor_)
        return;
    cursor_.reset();
    fields_.clear();
    rows_.reset(0);
    cutOff_ = CutOff::None;
    fetchError_.clear();
    // The signal goes out last, so its receivers already see a closed, empty dataset.
    const bool wasActive = active_;
    active_ = false;
    recNo_ = 0;
    bof_ = eof_ = true;
    if (wasActive)
        emit activeChanged(false);
}

std::optional<std::string> Dataset::fetchInto(RowStore& rows, std::size_t maxRows)
{
    std::string failure;
    try {
        const QScopedValueRollback fetching(fetching_, true);
        // False from fetch() marks the end of the result: the cursor goes, and cutOff_ stays None.
        if (!watched(connection_, [&] { return cursor_->fetch(rows, maxRows); }))
            cursor_.reset();
        return std::nullopt;
    } catch (const Stopped&) {
        // The user stopped it: the result ends where it stands, without a failure to report.
        cut(CutOff::Stopped);
        return std::nullopt;
    } catch (const std::exception& e) {
        // Whatever stops the rest from being read (the server, the session, memory) leaves the
        // rows that came; a row the backend had begun is not counted.
        failure = e.what();
    }
    if (failure.empty())
        failure = "The rest of the result could not be read";
    cut(CutOff::Failed, failure);
    return failure;
}

std::size_t Dataset::fetchMore(std::size_t maxRows)
{
    // A view that asks for more while a fetch waits (its window repaints meanwhile) gets it
    // once that fetch is back.
    if (!cursor_ || maxRows == 0 || fetching_)
        return 0;
    const std::size_t before = rows_.rows();
    const std::optional<std::string> failure = fetchInto(rows_, maxRows);
    // The rows that came are announced before the cut.
    const std::size_t after = rows_.rows();
    // Both row numbers are inclusive: with 200 rows held and 50 more fetched, the signal carries
    // 200 and 249.
    if (after > before)
        emit rowsFetched(before, after - 1);
    if (failure) {
        emit resultCutOff();
        emit fetchFailed(*failure);
    } else if (cutOff_ == CutOff::Stopped) {
        emit resultCutOff();
    }
    return after - before;
}

// Hands the unfetched rows to take() block by block without adding them to rows_. Returns false
// when take() refuses a block, a fetch fails or the user stops it.
bool Dataset::readRest(const std::function<bool(const RowStore& block)>& take)
{
    if (!cursor_)
        return true;
    RowStore block(fields_.size());
    bool taken = true;
    bool readOut = false;
    while (cursor_ && taken) {
        block.reset(fields_.size());
        const std::optional<std::string> failure = fetchInto(block, kFetchAllBlock);
        // Rows that came before a failure or a stop are still handed on; the cut is announced
        // afterwards.
        if (block.rows() > 0) {
            readOut = true;
            try {
                taken = take(block);
            } catch (...) {
                // The rows handed on are gone from the cursor: the result cannot go on.
                cut(CutOff::ReadOut);
                emit resultCutOff();
                throw;
            }
        }
        if (failure) {
            emit resultCutOff();
            emit fetchFailed(*failure);
            return false;
        }
        if (cutOff_ == CutOff::Stopped) {
            emit resultCutOff();
            return false;
        }
    }
    // Rows handed on are missing from rows_, so the result counts as cut even when the cursor was
    // read to its end. If the cursor had no more rows, nothing was handed on and the result stays
    // complete.
    if (readOut || cursor_) {
        cut(CutOff::ReadOut);
        emit resultCutOff();
    }
    return taken;
}

void Dataset::readOutLost()
{
    if (cutOff_ != CutOff::ReadOut)
        return;
    cutOff_ = CutOff::ReadOutLost;
    emit resultCutOff();
}

void Dataset::cut(CutOff why, std::string error)
{
    cursor_.reset();
    cutOff_ = why;
    fetchError_ = std::move(error);
}

void Dataset::stopFetching()
{
    if (!active_ || !cursor_)
        return;
    cut(CutOff::Stopped);
    emit resultCutOff();
}

void Dataset::fetchAll()
{
    // The fetching_ check matters when this is called while a fetch waits: fetchMore() would
    // return 0 each time and the loop would spin.
    while (cursor_ && !fetching_)
        fetchMore(kFetchAllBlock);
}

bool Dataset::ensureRow(std::size_t row)
{
    // Asks for at least kFirstBlock rows, or more if the target is further off: with 500 rows
    // held, row 1200 needs 701.
    while (row >= rows_.rows() && cursor_ && !fetching_)
        fetchMore(std::max<std::size_t>(kFirstBlock, row + 1 - rows_.rows()));
    return row < rows_.rows();
}

Cell Dataset::currentCell(std::size_t column) const
{
    if (rows_.rows() == 0)
        return {};
    return rows_.cell(recNo_, column);
}

void Dataset::setCurrent(std::size_t recNo, bool bof, bool eof)
{
    recNo_ = recNo;
    bof_ = bof;
    eof_ = eof;
    emit currentChanged(recNo_);
}

void Dataset::first()
{
    if (!active_)
        return;
    setCurrent(0, true, rows_.rows() == 0);
}

void Dataset::prior()
{
    if (!active_)
        return;
    // On the first row the position stays and only bof_ reports the attempt to go further back.
    if (recNo_ == 0 || rows_.rows() == 0)
        setCurrent(recNo_, true, eof_ && rows_.rows() == 0);
    else
        setCurrent(recNo_ - 1, false, false);
}

void Dataset::next()
{
    if (!active_)
        return;
    // May fetch another block. Past the last of 5 rows, recNo_ stays 4 and eof_ becomes true.
    if (ensureRow(recNo_ + 1))
        setCurrent(recNo_ + 1, false, false);
    else
        setCurrent(recNo_, bof_ && rows_.rows() == 0, true);
}

void Dataset::last()
{
    if (!active_)
        return;
    fetchAll();
    const std::size_t n = rows_.rows();
    // The empty case is separate because n is unsigned and n - 1 would wrap around.
    setCurrent(n == 0 ? 0 : n - 1, n == 0, true);
}

void Dataset::moveTo(std::size_t row)
{
    if (!active_ || !ensureRow(row))
        return;
    setCurrent(row, false, false);
}

void Dataset::refresh()
{
    if (!active_)
        return;
    const std::size_t keep = recNo_;
    // active_ stays true while the statement runs again, so on success views get dataReset and no
    // closing or opening signal.
    cursor_.reset();
    try {
        runQuery();
    } catch (const std::exception& e) {
        close();
        emit fetchFailed(e.what());
        return;
    }
    emit dataReset();
    // If row 7 was current and only 5 rows remain, n is 5 and the position becomes 4. If the row
    // still exists, n is keep + 1 and the position is unchanged.
    const std::size_t n = ensureRow(keep) ? keep + 1 : rows_.rows();
    setCurrent(n == 0 ? 0 : std::min(keep, n - 1), n == 0, n == 0);
}

} // namespace db
