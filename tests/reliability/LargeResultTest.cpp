// Results at the edges of their size on real servers: a field value of 10 MB, text and binary,
// and a result of 1,000 columns, each through db::Dataset on every native backend. The values
// must come back whole, byte for byte, and the dataset stay usable for the next statement.
#include "db/Connection.h"
#include "db/Dataset.h"
#include "support/TestConnection.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;
constexpr int kColumns = 1000;

struct Backend {
    const char* name;
    db::ServerType type;
    const char* envPrefix;
    const char* fromDual;
    /// A query of one row whose one column is `seed` doubled `times` times, as text.
    std::string (*doubledText)(const std::string& seed, int times);
    /// The same, as binary data (nullptr: the engine has no way to build it).
    std::string (*doubledBytes)(const std::string& seedHex, int times);
};

void PrintTo(const Backend& backend, std::ostream* out)
{
    *out << backend.name;
}

std::string firebirdDoubled(const std::string& type, const std::string& seed, int times)
{
    return "EXECUTE BLOCK RETURNS (v BLOB SUB_TYPE " + type + ") AS DECLARE i INT = 0; BEGIN v = " + seed
        + "; WHILE (i < " + std::to_string(times) + ") DO BEGIN v = v || v; i = i + 1; END SUSPEND; END";
}

std::string postgresText(const std::string& seed, int times)
{
    return "SELECT repeat('" + seed + "', " + std::to_string(1 << times) + ") AS v";
}
std::string postgresBytes(const std::string& hex, int times)
{
    return "SELECT decode(repeat('" + hex + "', " + std::to_string(1 << times) + "), 'hex') AS v";
}
std::string mariaDbText(const std::string& seed, int times)
{
    return "SELECT REPEAT('" + seed + "', " + std::to_string(1 << times) + ") AS v";
}
std::string mariaDbBytes(const std::string& hex, int times)
{
    // Unhexed first: the hex text of the whole value would pass max_allowed_packet.
    return "SELECT REPEAT(UNHEX('" + hex + "'), " + std::to_string(1 << times) + ") AS v";
}

const Backend kBackends[] = {
    { "PostgreSQL", db::ServerType::PostgreSql, "QUARVEL_PG", "", postgresText, postgresBytes },
    { "MariaDB", db::ServerType::MySql, "QUARVEL_MYSQL", "", mariaDbText, mariaDbBytes },
    { "Firebird", db::ServerType::Firebird, "QUARVEL_FB", " FROM RDB$DATABASE",
        [](const std::string& seed, int times) { return firebirdDoubled("TEXT", "'" + seed + "'", times); },
        [](const std::string& hex, int times) {
            return firebirdDoubled("BINARY", "x'" + hex + "'", times);
        } },
    { "PostgreSQLViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_PG", "", postgresText, postgresBytes },
    { "MariaDBViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_MYSQL", "", mariaDbText, mariaDbBytes },
    { "SqliteViaOdbc", db::ServerType::Odbc, "QUARVEL_ODBC_SQLITE", "",
        [](const std::string& seed, int times) {
            return "SELECT replace(printf('%.*c', " + std::to_string(1 << times) + ", 'x'), 'x', '" + seed
                + "') AS v";
        },
        nullptr },
};

std::string repeated(const std::string& seed, int times)
{
    std::string text = seed;
    for (int i = 0; i < times; ++i)
        text += text;
    return text;
}

std::string bytesOfHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Where two long texts first differ, for a readable failure.
std::string firstDifference(const std::string& got, const std::string& want)
{
    if (got.size() != want.size())
        return "size " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "byte " + std::to_string(i) + " differs";
    return "";
}

class LargeResults : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        const auto server = testsupport::testServer(GetParam().envPrefix);
        if (!server.missing.empty())
            GTEST_FAIL() << server.missing;
        conn_ = testsupport::connectTestServer(GetParam().type, server);
    }

    /// The one value of a one-row query, NULL as "<NULL>".
    std::string valueOf(const std::string& sql)
    {
        db::Dataset ds(*conn_);
        ds.setSql(sql);
        ds.open();
        EXPECT_EQ(ds.fields().size(), 1u);
        EXPECT_EQ(ds.rowCount(), 1u);
        if (ds.rowCount() != 1)
            return "<no row>";
        const db::Cell cell = ds.cell(0, 0);
        return cell.isNull ? "<NULL>" : std::string(cell.text);
    }

    /// The dataset and connection still serve an ordinary query.
    void expectStillUsable() { EXPECT_EQ(valueOf(std::string("SELECT 42") + GetParam().fromDual), "42"); }

    std::unique_ptr<db::Connection> conn_;
};

TEST_P(LargeResults, ATenMegabyteTextComesBackWhole)
{
    // 10 bytes doubled 20 times: 10 MB.
    const std::string want = repeated("0123456789", 20);
    ASSERT_EQ(want.size(), kTenMegabytes);
    const std::string got = valueOf(GetParam().doubledText("0123456789", 20));
    EXPECT_EQ(firstDifference(got, want), "");
    expectStillUsable();
}

TEST_P(LargeResults, ATenMegabyteBinaryValueComesBackByteForByte)
{
    if (!GetParam().doubledBytes)
        GTEST_SKIP() << GetParam().name << " cannot build a binary value of that size in SQL";
    // Every byte value 0..255 in turn and 0..63 once more, 320 bytes doubled 15 times: 10 MB.
    std::string hex;
    for (int b = 0; b < 320; ++b) {
        static const char* digits = "0123456789abcdef";
        hex += digits[(b % 256) >> 4];
        hex += digits[b & 15];
    }
    const std::string want = repeated(bytesOfHex(hex), 15);
    ASSERT_EQ(want.size(), kTenMegabytes);
    const std::string got = valueOf(GetParam().doubledBytes(hex, 15));
    EXPECT_EQ(firstDifference(got, want), "");
    expectStillUsable();
}

TEST_P(LargeResults, AThousandColumnsKeepTheirNamesValuesAndNulls)
{
    std::string sql = "SELECT ";
    for (int c = 1; c <= kColumns; ++c) {
        if (c > 1)
            sql += ", ";
        // Every tenth column is NULL, every seventh a text, the rest numbers.
        if (c % 10 == 0)
            sql += "NULL";
        else if (c % 7 == 0)
            sql += "'t" + std::to_string(c) + "'";
        else
            sql += std::to_string(c);
        sql += " AS c" + std::to_string(c);
    }
    sql += GetParam().fromDual;

    db::Dataset ds(*conn_);
    ds.setSql(sql);
    ds.open();
    ASSERT_EQ(ds.fields().size(), static_cast<std::size_t>(kColumns));
    ASSERT_EQ(ds.rowCount(), 1u);
    for (int c = 1; c <= kColumns; ++c) {
        const std::size_t column = static_cast<std::size_t>(c - 1);
        std::string name = ds.fields()[column].name;
        for (char& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(name, "c" + std::to_string(c));
        const db::Cell cell = ds.cell(0, column);
        if (c % 10 == 0) {
            EXPECT_TRUE(cell.isNull) << "c" << c;
        } else {
            ASSERT_FALSE(cell.isNull) << "c" << c;
            EXPECT_EQ(std::string(cell.text), (c % 7 == 0 ? "t" : "") + std::to_string(c));
        }
    }
    ds.close();
    expectStillUsable();
}

INSTANTIATE_TEST_SUITE_P(Backends, LargeResults, testing::ValuesIn(kBackends),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
