/*
 * Compares a trimmed view of the statement, without copying it, to two keywords; anything else,
 * even blank text, gives None.
 */
#include "exec/ToolStatement.h"

#include "exec/TextRules.h"

namespace exec {

ToolStatement toolStatement(std::string_view statement)
{
    const std::string_view word = trim(statement);
    if (equalsUpper(word, "COMMIT"))
        return ToolStatement::Commit;
    if (equalsUpper(word, "ROLLBACK"))
        return ToolStatement::Rollback;
    return ToolStatement::None;
}

} // namespace exec
