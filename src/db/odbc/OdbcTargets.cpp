/*
 * Works out which library speaks ODBC for a server kind and turns the user's remote text into
 * something to connect to. loadClient comes first, since the other public functions need the api
 * it returns. connectTarget then puts the result in one of the two fields of ConnectTarget, asking
 * installedDrivers for a fitting driver where the kind needs one. withConnectTimeout can
 * afterwards rewrite that target for one driver family and otherwise hands it back as it came. The
 * only state kept between calls is the mutex-guarded table of loaded libraries in loadClient.
 */
#include "db/odbc/OdbcTargets.h"

#include "odbc/ConnectionString.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"
#include "odbc/OdbcHandles.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace db::odbcbackend {

namespace {

const char* const kDb2Library = "libdb2.so.1";

std::string lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Only the driver's texts are lower-cased, so word must be given in lower case or it cannot match.
// Looking at the file as well finds a driver that was registered under a name of the
// administrator's own choosing.
bool mentions(const InstalledDriver& driver, const char* word)
{
    return lower(driver.name).find(word) != std::string::npos
        || lower(driver.file).find(word) != std::string::npos;
}

// The first installed driver that one of the tests accepts, tried in order of preference.
const InstalledDriver* pick(const std::vector<InstalledDriver>& drivers,
    std::initializer_list<bool (*)(const InstalledDriver&)> preferences)
{
    // The tests form the outer loop, so an earlier test wins over an earlier place in the list:
    // with FreeTDS listed first and Microsoft's driver second, { isMicrosoftSqlServerDriver,
    // isFreeTds } still picks Microsoft's.
    for (auto accepts : preferences) {
        const auto found = std::find_if(drivers.begin(), drivers.end(), accepts);
        if (found != drivers.end())
            return &*found;
    }
    return nullptr;
}

bool isMicrosoftSqlServerDriver(const InstalledDriver& d)
{
    return mentions(d, "for sql server") || mentions(d, "libmsodbcsql");
}
bool isFreeTds(const InstalledDriver& d)
{
    return mentions(d, "freetds") || mentions(d, "libtdsodbc");
}
bool isSybaseDriver(const InstalledDriver& d)
{
    return mentions(d, "adaptive server") || mentions(d, "libsybdrvodb");
}
bool isOracleDriver(const InstalledDriver& d)
{
    return mentions(d, "oracle") || mentions(d, "libsqora");
}

// "server[:database]": server is host, host,port or host\instance. A text with "=" is taken
// as a connection string of its own.
ConnectTarget tdsTarget(const InstalledDriver& driver, const std::string& remote, bool sybase)
{
    const std::string driverPart = "DRIVER=" + odbc::bracedValue(driver.name, true);
    if (remote.find('=') != std::string::npos) {
        const odbc::Attributes given = odbc::parseConnectionString(remote);
        // A string that names its own DRIVER or DSN is passed on untouched. Any other, such as
        // "Server=db1;Database=sales", gets the picked driver put in front, as the driver manager
        // could not tell which driver to use.
        if (odbc::findAttribute(given, "DRIVER") || odbc::findAttribute(given, "DSN"))
            return { {}, remote };
        return { {}, driverPart + ";" + remote };
    }
    std::string server = remote;
    std::string database;
    // The last colon splits the text: "db1,1444:sales" gives server "db1,1444" and database
    // "sales". A colon at the very end leaves the database empty, which counts as none given.
    if (const auto colon = remote.rfind(':'); colon != std::string::npos) {
        server = remote.substr(0, colon);
        database = remote.substr(colon + 1);
    }
    odbc::Attributes attributes;
    // FreeTDS gets the port as an attribute of its own: "db1,1444" becomes Server db1 and Port
    // 1444. Without a port, or with nothing after the comma, the usual 5000 for Sybase or 1433 for
    // SQL Server is filled in. The protocol version differs too, since the two server kinds speak
    // different TDS dialects.
    if (isFreeTds(driver)) {
        std::string port;
        if (const auto comma = server.find(','); comma != std::string::npos) {
            port = server.substr(comma + 1);
            server.resize(comma);
        }
        attributes.push_back({ "Server", server });
        attributes.push_back({ "Port", port.empty() ? (sybase ? "5000" : "1433") : port });
        attributes.push_back({ "TDS_Version", sybase ? "5.0" : "7.4" });
    } else {
        attributes.push_back({ "Server", server });
    }
    // With no Database attribute the server chooses the login's default database.
    if (!database.empty())
        attributes.push_back({ "Database", database });
    return { {}, driverPart + ";" + odbc::joinConnectionString(attributes) };
}

// The driver a data source uses, as SQLDataSources names it; empty when there is no such one.
std::string dataSourceDriver(const odbc::OdbcApi& api, const std::string& dataSource)
{
    odbc::Environment env(api);
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
        SQLCHAR driver[1024] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT driverLength = 0;
        // The end of the list and a real failure both land here, so the caller sees an empty name
        // in either case.
        if (!odbc::succeeded(api.SQLDataSources(env.handle(), direction, name, sizeof name, &nameLength,
                driver, sizeof driver, &driverLength)))
            return {};
        if (odbc::sameKey(reinterpret_cast<const char*>(name), dataSource))
            return reinterpret_cast<const char*>(driver);
    }
}

} // namespace

ConnectTarget withConnectTimeout(const odbc::OdbcApi& api, ConnectTarget target, int seconds)
{
    constexpr const char* kKeyword = "CONN_TIMEOUT";
    // Zero or a negative number means no timeout is wanted. Every later return of the unchanged
    // target likewise leaves the waiting time to the driver.
    if (seconds <= 0)
        return target;
    std::string dataSource = target.dataSource;
    std::string driverName;
    if (!target.connectionString.empty()) {
        odbc::Attributes given;
        try {
            given = odbc::parseConnectionString(target.connectionString);
        } catch (const odbc::Error&) {
            return target; // the driver manager names the fault
        }
        if (odbc::findAttribute(given, kKeyword))
            return target;
        // DRIVER is looked at before DSN. Only a DSN sets dataSource here, and its driver then has
        // to be looked up below.
        if (const odbc::Attribute* driver = odbc::findAttribute(given, "DRIVER"))
            driverName = driver->value;
        else if (const odbc::Attribute* dsn = odbc::findAttribute(given, "DSN"))
            dataSource = dsn->value;
    }
    if (!dataSource.empty())
        driverName = dataSourceDriver(api, dataSource);
    if (driverName.empty())
        return target;

    // DRIVER names an installed driver or its library itself.
    InstalledDriver driver { driverName, driverName };
    // A registered name need not reveal the library, so the installed entry is taken over to bring
    // in its file for the test below. When no entry matches, for instance because DRIVER holds a
    // library path, the text itself serves as both name and file.
    for (const InstalledDriver& installed : installedDrivers(api)) {
        if (odbc::sameKey(installed.name, driverName))
            driver = installed;
    }
    if (!mentions(driver, "maodbc"))
        return target;

    // A target that is only a data source name has no place for a keyword, so it is changed into a
    // connection string. Before that, odbc.ini is asked whether the data source sets the keyword
    // itself; a result above 0 is the length of the value found. Without the installer library
    // this question is skipped.
    if (target.connectionString.empty()) {
        char own[64] = {};
        if (api.installerLoaded()
            && api.SQLGetPrivateProfileString(dataSource.c_str(), kKeyword, "", own, sizeof own, "odbc.ini")
                > 0)
            return target;
        // dataSource becomes empty here, so that the connection string is the one field in use.
        target = { {}, "DSN=" + odbc::bracedValue(dataSource) };
    }
    // With seconds 10 the string ends in ";CONN_TIMEOUT=10".
    target.connectionString += std::string(";") + kKeyword + "=" + std::to_string(seconds);
    return target;
}

std::shared_ptr<const odbc::OdbcApi> loadClient(ServerType type, const ConnectParams& params)
{
    const bool db2 = type == ServerType::Db2;
    // A library named by the user wins for every kind, DB2 included; the defaults apply only when
    // none is named.
    const std::string file = !params.clientLibrary.empty() ? params.clientLibrary
        : db2                                              ? std::string(kDb2Library)
                                                           : odbc::defaultLibraryNames().manager;
    // A library once loaded stays for the rest of the process, as every client library does:
    // drivers keep threads and caches that must not lose their code under them.
    static std::mutex mutex;
    // Keyed by the file name as given, so sessions that name the same file share one api, while
    // two spellings of one path make two entries.
    static std::map<std::string, std::shared_ptr<const odbc::OdbcApi>> loaded;
    // The lock is held during the load as well, so two sessions starting together cannot both load
    // the same file.
    const std::lock_guard lock(mutex);
    if (const auto found = loaded.find(file); found != loaded.end())
        return found->second;
    auto api = std::make_shared<odbc::OdbcApi>();
    // The installer library comes along: the drivers use it, and it then stays loaded with the
    // driver manager, whatever the drivers do.
    api->load({ db2 ? std::string() : odbc::defaultLibraryNames().installer, file });
    if (!api->managerLoaded()) {
        if (db2)
            throw Error("IBM's DB2 CLI library " + file + " cannot be loaded (" + api->loadError(false)
                + "); install the IBM Data Server Driver for ODBC and CLI so that " + file + " can be found");
        throw Error("Cannot connect: " + api->missingLibraryMessage(false));
    }
    // Reached only after a successful load. A failure throws before this and leaves no entry, so a
    // later call tries again, for example once the library has been installed.
    loaded.emplace(file, api);
    return api;
}

std::vector<InstalledDriver> installedDrivers(const odbc::OdbcApi& api)
{
    std::vector<InstalledDriver> drivers;
    odbc::Environment env(api);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[512] = {};
        SQLCHAR attributes[4096] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT attributesLength = 0;
        const SQLRETURN rc = api.SQLDrivers(env.handle(), direction, name, sizeof name, &nameLength,
            attributes, sizeof attributes, &attributesLength);
        // Any call that does not succeed ends the list, and the drivers read so far are returned.
        if (!odbc::succeeded(rc))
            break;
        direction = SQL_FETCH_NEXT;
        InstalledDriver driver { reinterpret_cast<const char*>(name), {} };
        // The attributes are "key=value" texts, each ended by a NUL, the list by another.
        const char* at = reinterpret_cast<const char*>(attributes);
        // The reported length can exceed the buffer when the list was cut short, so it is held
        // between 0 and 4096; a length of 5000 gives 4096. The loop below then cannot start
        // reading a text beyond the buffer.
        const char* end = at
            + std::min<std::size_t>(
                static_cast<std::size_t>(std::max<SQLSMALLINT>(attributesLength, 0)), sizeof attributes);
        // "Driver=libtdsodbc.so" has 20 characters, so the next text starts 21 bytes on, past its
        // NUL. An empty text ends the list. A driver without a Driver attribute keeps an empty
        // file and is recognised by its name alone.
        while (at < end && *at) {
            const std::string pair(at);
            if (odbc::sameKey(pair.substr(0, pair.find('=')), "Driver"))
                driver.file = pair.substr(pair.find('=') + 1);
            at += pair.size() + 1;
        }
        drivers.push_back(std::move(driver));
    }
    return drivers;
}

ConnectTarget connectTarget(const odbc::OdbcApi& api, ServerType type, const ConnectParams& params)
{
    const std::string& remote = params.remote;
    switch (type) {
    case ServerType::Odbc:
        return { remote, {} };
    case ServerType::Ado:
        return { {}, remote };
    case ServerType::Db2:
        // The CLI library knows the catalogued database aliases itself.
        if (remote.find('=') != std::string::npos)
            return { {}, remote };
        return { remote, {} };
    case ServerType::SqlServer:
    case ServerType::Sybase: {
        const bool sybase = type == ServerType::Sybase;
        const std::vector<InstalledDriver> drivers = installedDrivers(api);
        // The vendor's own driver is preferred, with FreeTDS as the fallback for both kinds.
        // tdsTarget checks again which one it got, as their attributes differ.
        const InstalledDriver* driver = sybase ? pick(drivers, { isSybaseDriver, isFreeTds })
                                               : pick(drivers, { isMicrosoftSqlServerDriver, isFreeTds });
        if (!driver)
            throw Error(sybase
                    ? "No ODBC driver for Sybase is installed: install the Debian package tdsodbc (FreeTDS)"
                    : "No ODBC driver for MS SQL is installed: install the Debian package tdsodbc "
                      "(FreeTDS) or Microsoft's ODBC Driver for SQL Server");
        return tdsTarget(*driver, remote, sybase);
    }
    case ServerType::Oracle: {
        const InstalledDriver* driver = pick(installedDrivers(api), { isOracleDriver });
        if (!driver)
            throw Error(
                "No Oracle ODBC driver is installed: install Oracle Instant Client with its ODBC package "
                "and register its driver (libsqora) in odbcinst.ini");
        // Unlike tdsTarget, this adds no DRIVER part to a text with "=".
        if (remote.find('=') != std::string::npos)
            return { {}, remote };
        return { {},
            "DRIVER=" + odbc::bracedValue(driver->name, true) + ";DBQ=" + odbc::bracedValue(remote) };
    }
    default:
        throw Error("The ODBC backend does not serve this server kind");
    }
}

} // namespace db::odbcbackend
