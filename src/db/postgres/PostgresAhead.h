#pragma once

#include "db/Session.h"

#include <string_view>

namespace db::postgres {

/// How a statement text may travel in libpq's pipeline, which carries it in the extended
/// protocol: only where that protocol runs it exactly as the simple one does when it is sent
/// alone. AheadKind::None for an empty text (blanks and comments), several commands in one text,
/// parameter marks ($1), COPY, transaction control other than BEGIN and START TRANSACTION, a
/// first word outside the known ordinary commands, and a text that cannot be read with
/// certainty (an unclosed quote or comment, a backslash beside a semicolon or a dollar sign).
AheadKind aheadKindOf(std::string_view sql);

} // namespace db::postgres
