#include "exec/RunTarget.h"

#include "db/Connection.h"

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

} // namespace exec
