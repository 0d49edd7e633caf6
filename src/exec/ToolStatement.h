#pragma once

#include <string_view>

namespace exec {

/// The statements a script run carries out itself instead of sending them to the server.
enum class ToolStatement { None, Commit, Rollback };

/// "COMMIT" or "ROLLBACK" exactly, once trimmed and upper-cased (a to z only): " commit ",
/// "Rollback" are; "COMMIT WORK" and "COMMIT;" are not.
ToolStatement toolStatement(std::string_view statement);

} // namespace exec
