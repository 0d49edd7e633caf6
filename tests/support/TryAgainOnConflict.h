#pragma once

#include "db/Dataset.h"
#include "db/Types.h"

#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

/// Runs the dataset's statement, which has no result. Tests run side by side on one Firebird
/// database, whose metadata changes update the same system rows: a CREATE or DROP that meets
/// another connection's at the same moment fails with "update conflicts with concurrent
/// update", which a try a moment later does not meet, so such a statement is tried again.
inline void execSqlTryingAgainOnConflict(db::Dataset& dataset)
{
    for (int attempt = 1;; ++attempt) {
        try {
            dataset.execSql();
            return;
        } catch (const db::Error& e) {
            const bool conflict = std::string(e.what()).find("concurrent update") != std::string::npos;
            if (!conflict || attempt == 50)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
    }
}

} // namespace testsupport
