#pragma once

namespace bench {

/// A PostgreSQL query of 1,000,000 rows by 8 columns (integers, numerics, text, timestamps).
/// The series in the select list streams; in FROM the server would build all of it first.
inline constexpr const char* kPostgresMillionRows
    = "SELECT i AS id, i * 2654435761 AS big, (i * 1.25)::numeric(12,2) AS price, "
      "(i / 7.0)::numeric(14,4) AS ratio, 'name ' || i AS name, md5(i::text) AS hash, "
      "timestamp '2024-01-01' + i * interval '1 second' AS stamp, "
      "date '2024-01-01' + i % 1000 AS day FROM (SELECT generate_series(1, 1000000) AS i) AS s";

} // namespace bench
