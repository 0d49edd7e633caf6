// How db::writeCsv writes each kind of value, one query of one value per case on a real server:
// quoted where RFC 4180 needs it, NULL empty and an empty text "", binary data as hex, and text
// that is not UTF-8 made UTF-8 byte by byte.
#include "db/DatasetCsv.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "support/TempDir.h"
#include "support/TestConnection.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct Case {
    const char* name;
    db::ServerType type;
    const char* envPrefix;
    const char* query; ///< one row, one column
    const char* file; ///< the whole file
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

constexpr db::ServerType kPg = db::ServerType::PostgreSql;
constexpr db::ServerType kOdbc = db::ServerType::Odbc;

// clang-format off
const Case kCases[] = {
    {"Plain", kPg, "QUARVEL_PG", "SELECT 'plain' AS v", "v\r\nplain\r\n"},
    {"Null", kPg, "QUARVEL_PG", "SELECT NULL::text AS v", "v\r\n\r\n"},
    {"EmptyText", kPg, "QUARVEL_PG", "SELECT '' AS v", "v\r\n\"\"\r\n"},
    {"Comma", kPg, "QUARVEL_PG", "SELECT 'a,b' AS v", "v\r\n\"a,b\"\r\n"},
    {"Quotes", kPg, "QUARVEL_PG", "SELECT 'say \"hi\"' AS v", "v\r\n\"say \"\"hi\"\"\"\r\n"},
    {"LineBreaks", kPg, "QUARVEL_PG", "SELECT E'one\\r\\ntwo\\nthree\\r' AS v", "v\r\n\"one\r\ntwo\nthree\r\"\r\n"},
    {"BlanksAndTab", kPg, "QUARVEL_PG", "SELECT E' lead\\ttrail ' AS v", "v\r\n lead\ttrail \r\n"},
    {"Utf8", kPg, "QUARVEL_PG", "SELECT 'gr\u00fc\u00df \u20ac' AS v", "v\r\ngr\u00fc\u00df \u20ac\r\n"},
    {"Number", kPg, "QUARVEL_PG", "SELECT 123.50::numeric(6, 2) AS v", "v\r\n123.50\r\n"},
    {"Binary", kPg, "QUARVEL_PG", "SELECT '\\x00ff41'::bytea AS v", "v\r\n0x00FF41\r\n"},
    {"TitleToQuote", kPg, "QUARVEL_PG", "SELECT 1 AS \"a,\"\"b\"", "\"a,\"\"b\"\r\n1\r\n"},
    {"NotUtf8ViaOdbc", kOdbc, "QUARVEL_ODBC_SQLITE", "SELECT CAST(X'FF41' AS TEXT) AS v", "v\r\n\u00ffA\r\n"},
};
// clang-format on

class CsvValue : public testing::TestWithParam<Case> { };

TEST_P(CsvValue, IsWrittenAsItsFieldRuleSays)
{
    const testsupport::TestServer server = testsupport::testServer(GetParam().envPrefix);
    if (!server.missing.empty())
        GTEST_FAIL() << server.missing;
    auto connection = testsupport::connectTestServer(GetParam().type, server);
    db::Dataset dataset(*connection);
    dataset.setSql(GetParam().query);
    dataset.open();
    testsupport::TempDir folder;
    const std::string path = folder.file("value.csv");
    EXPECT_EQ(db::writeCsv(dataset, path), 1u);
    EXPECT_EQ(testsupport::readFile(path), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Values, CsvValue, testing::ValuesIn(kCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
