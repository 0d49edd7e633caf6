/*
 * Passes a run's calls on to one connection and one dataset, both held by reference, so they must
 * outlive the target: transactions, session state and sending ahead go to the connection, a
 * statement's text and execution to the dataset.
 */
#include "exec/RunTarget.h"

#include "db/Connection.h"
#include "db/Dataset.h"

namespace exec {

bool DatabaseTarget::asksWithoutChecking() const
{
    return connection_.serverType() == db::ServerType::Ado;
}

bool DatabaseTarget::inTransaction()
{
    return connection_.inTransaction();
}

bool DatabaseTarget::sessionLost()
{
    return connection_.sessionLost();
}

void DatabaseTarget::startTransaction()
{
    connection_.startTransaction();
}

void DatabaseTarget::commit()
{
    connection_.commit();
}

void DatabaseTarget::rollback()
{
    connection_.rollback();
}

void DatabaseTarget::prepare(const std::string& text)
{
    // Closed before the text changes, so no result of the previous statement stays open under the
    // new SQL.
    dataset_.close();
    dataset_.setSql(text);
}

void DatabaseTarget::execute()
{
    // Takes no text itself: it runs what the last prepare() set.
    dataset_.execSql();
}

bool DatabaseTarget::canSendAhead()
{
    // Asked afresh on each call, in place of the base class's fixed false.
    return connection_.canSendAhead();
}

db::AheadKind DatabaseTarget::aheadKind(const std::string& sql)
{
    return connection_.aheadKind(sql);
}

bool DatabaseTarget::sendAhead(db::AheadCall call, const std::string& sql)
{
    return connection_.sendAhead(call, sql);
}

std::size_t DatabaseTarget::aheadCount()
{
    return connection_.aheadCount();
}

void DatabaseTarget::dropAhead(std::size_t count)
{
    connection_.dropAhead(count);
}

} // namespace exec
