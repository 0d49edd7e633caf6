/*
 * Lists, reads and edits ODBC data sources through the installer API rather than by opening the
 * ini files itself. Reading rests on profileString, whose NUL-separated answers profileList splits
 * into section or key names; dataSources and read build their results from those. Changes go from
 * add or replace into write, which has problem check the definition before anything is touched and
 * undoes its own work when a call fails. The installer's configuration mode is state outside this
 * class, so code that depends on a scope holds a ConfigMode while it runs.
 */
#include "odbc/OdbcInstaller.h"

#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"

#include <algorithm>

namespace odbc {

namespace {

const char* const kDataSourceFile = "odbc.ini";
const char* const kDriverFile = "odbcinst.ini";

std::string scopeText(DataSourceScope scope)
{
    return scope == DataSourceScope::User ? "user data sources" : "system data sources";
}

// The installer works on one scope at a time through its configuration mode.
class ConfigMode {
public:
    // The old mode must be fetched before the new one is set, or the destructor would restore the
    // mode this object chose itself.
    ConfigMode(const OdbcApi& api, UWORD mode)
        : api_(api)
    {
        api_.SQLGetConfigMode(&previous_);
        api_.SQLSetConfigMode(mode);
    }
    ConfigMode(const OdbcApi& api, DataSourceScope scope)
        : ConfigMode(api, scope == DataSourceScope::User ? ODBC_USER_DSN : ODBC_SYSTEM_DSN)
    {
    }
    // Runs on return and on throw alike, so an Error leaving a method still puts the caller's mode
    // back. Nested objects unwind in reverse order.
    ~ConfigMode() { api_.SQLSetConfigMode(previous_); }
    ConfigMode(const ConfigMode&) = delete;
    ConfigMode& operator=(const ConfigMode&) = delete;

private:
    const OdbcApi& api_;
    UWORD previous_ = ODBC_BOTH_DSN;
};

// Stops at the first empty item, which is how the installer marks the end of a list. "a\0bc\0\0"
// gives "a" (0 to 1) and "bc" (2 to 4), then finds a NUL at 5 and ends.
std::vector<std::string> splitNulList(const std::string& buffer)
{
    std::vector<std::string> items;
    std::size_t at = 0;
    while (at < buffer.size() && buffer[at] != '\0') {
        // Without a closing NUL, find gives npos and min turns it into the buffer's size; the last
        // item is kept and the next step ends the loop.
        const std::size_t end = std::min(buffer.find('\0', at), buffer.size());
        items.push_back(buffer.substr(at, end - at));
        at = end + 1;
    }
    return items;
}

// An ini entry is one line, so a break inside a name or value would start another entry or
// section.
bool hasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

} // namespace

OdbcInstaller::OdbcInstaller()
    : OdbcInstaller(binding())
{
}

OdbcInstaller::OdbcInstaller(const OdbcApi& api)
    : api_(api)
{
}

void OdbcInstaller::requireLibrary() const
{
    if (!api_.installerLoaded())
        throw Error("The data sources cannot be managed: " + api_.missingLibraryMessage(true));
}

// Joins the installer's error records, one per line. Records count from 1 and the API keeps at
// most 8; the first one that cannot be fetched ends the loop. Empty when there are none, which
// callers turn into a plain full stop.
std::string OdbcInstaller::installerMessages() const
{
    std::string text;
    for (WORD record = 1; record <= 8; ++record) {
        DWORD code = 0;
        char message[SQL_MAX_MESSAGE_LENGTH] = {};
        WORD length = 0;
        const SQLRETURN rc = api_.SQLInstallerError(record, &code, message, sizeof message, &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        if (!text.empty())
            text += '\n';
        text += message;
    }
    return text;
}

std::string OdbcInstaller::profileString(const char* section, const char* key, const char* file) const
{
    // The installer returns how much it copied; a full buffer may have been cut, so grow it.
    for (std::size_t size = 1024;; size *= 4) {
        std::string buffer(size, '\0');
        const int copied
            = api_.SQLGetPrivateProfileString(section, key, "", buffer.data(), static_cast<int>(size), file);
        // A failed read gives the same empty text as a missing key; callers cannot tell the two
        // apart.
        if (copied < 0)
            return {};
        // A cut value fills all but one byte and a cut list all but two, so only a shorter result
        // counts as complete. With size 1024, 1021 copied bytes are accepted, while 1022 leads to
        // another try with 4096. At 16 MiB (1 << 24) the text is taken as it is, which bounds the
        // loop.
        if (static_cast<std::size_t>(copied) + 2 < size || size >= (1u << 24)) {
            buffer.resize(std::min(static_cast<std::size_t>(copied), size));
            return buffer;
        }
    }
}

std::vector<std::string> OdbcInstaller::profileList(const char* section, const char* file) const
{
    // With a null key (or section) the installer fills the buffer with NUL-separated names.
    std::string buffer = profileString(section, nullptr, file);
    buffer.push_back('\0');
    return splitNulList(buffer);
}

std::vector<DriverInfo> OdbcInstaller::installedDrivers() const
{
    requireLibrary();
    std::vector<DriverInfo> drivers;
    // WORD has 16 bits, so 16384 must be the last size: four times that is 65536, which would wrap
    // to 0. The test below therefore accepts whatever 16384 bytes hold.
    for (WORD size = 4096;; size = static_cast<WORD>(size * 4)) {
        std::string buffer(size, '\0');
        WORD length = 0;
        if (!api_.SQLGetInstalledDrivers(buffer.data(), size, &length))
            throw Error("The installed ODBC drivers cannot be read: " + installerMessages());
        if (length + 2u < size || size >= 16384) {
            buffer.resize(length);
            buffer.push_back('\0');
            for (std::string& name : splitNulList(buffer))
                drivers.push_back({ name, {} });
            break;
        }
    }
    // The library lookups search both scopes, whatever mode the caller had set.
    ConfigMode mode(api_, ODBC_BOTH_DSN);
    for (DriverInfo& driver : drivers)
        driver.file = profileString(driver.name.c_str(), "Driver", kDriverFile);
    return drivers;
}

std::vector<DataSourceInfo> OdbcInstaller::dataSources(DataSourceScope scope) const
{
    requireLibrary();
    ConfigMode mode(api_, scope);
    std::vector<DataSourceInfo> sources;
    // A null section asks for the section names of odbc.ini, and each section is one data source.
    for (const std::string& name : profileList(nullptr, kDataSourceFile)) {
        // unixODBC keeps an "[ODBC]" section of driver-manager options in odbc.ini.
        if (sameKey(name, "ODBC"))
            continue;
        sources.push_back({ name, profileString(name.c_str(), "Driver", kDataSourceFile),
            profileString(name.c_str(), "Description", kDataSourceFile) });
    }
    return sources;
}

// Compares with sameKey rather than ==, so add and replace treat two spellings that sameKey
// equates as one data source.
bool OdbcInstaller::exists(DataSourceScope scope, const std::string& name) const
{
    const std::vector<DataSourceInfo> sources = dataSources(scope);
    return std::any_of(sources.begin(), sources.end(),
        [&](const DataSourceInfo& source) { return sameKey(source.name, name); });
}

std::optional<DataSourceDefinition> OdbcInstaller::read(DataSourceScope scope, const std::string& name) const
{
    // A missing section would only give an empty key list, which looks like a data source without
    // keywords, so existence is settled first.
    if (!exists(scope, name))
        return std::nullopt;
    ConfigMode mode(api_, scope);
    DataSourceDefinition definition { name, {}, {}, {} };
    for (const std::string& key : profileList(name.c_str(), kDataSourceFile)) {
        std::string value = profileString(name.c_str(), key.c_str(), kDataSourceFile);
        // Driver and Description go to their own fields and stay out of attributes; problem
        // refuses them there, so a definition read here can be passed back to write.
        if (sameKey(key, "Driver"))
            definition.driver = std::move(value);
        else if (sameKey(key, "Description"))
            definition.description = std::move(value);
        else
            definition.attributes.push_back({ key, std::move(value) });
    }
    return definition;
}

// Checks name, driver, description and attributes in that order and returns at the first problem.
// It can also throw, because installedDrivers needs the installer library and a readable driver
// list.
std::string OdbcInstaller::problem(const DataSourceDefinition& definition) const
{
    if (definition.name.empty())
        return "The data source needs a name.";
    // The emptiness test above must come first: front and back are undefined on an empty string.
    if (definition.name.find_first_not_of(' ') == std::string::npos || definition.name.front() == ' '
        || definition.name.back() == ' ' || hasLineBreak(definition.name)
        || !api_.SQLValidDSN(definition.name.c_str()))
        return "'" + definition.name
            + "' cannot name a data source: a name has at most 32 characters, no blanks at either end and "
              "none of [ ] { } ( ) , ; ? * = ! @ \\";
    const std::vector<DriverInfo> drivers = installedDrivers();
    // odbc.ini may also name the driver's library by its path instead of an installed driver.
    const bool libraryPath = definition.driver.find('/') != std::string::npos;
    // An installed driver must match by its exact spelling. An empty driver matches none, since
    // splitNulList yields no empty names, and so gets the "Choose the driver" text.
    if (!libraryPath && std::none_of(drivers.begin(), drivers.end(), [&](const DriverInfo& driver) {
            return driver.name == definition.driver;
        }))
        return definition.driver.empty() ? "Choose the driver of the data source."
                                         : "The driver '" + definition.driver + "' is not installed.";
    if (hasLineBreak(definition.description))
        return "The description cannot hold a line break.";
    for (std::size_t i = 0; i < definition.attributes.size(); ++i) {
        const Attribute& attribute = definition.attributes[i];
        if (attribute.key.empty() || attribute.key.find_first_of("[]=;{} \t\r\n") != std::string::npos)
            return "'" + attribute.key + "' is not a keyword: a keyword is one word without [ ] = ; { }.";
        if (sameKey(attribute.key, "Driver") || sameKey(attribute.key, "Description"))
            return "The keyword " + attribute.key + " is set by its own field.";
        if (hasLineBreak(attribute.value))
            return "The value of " + attribute.key + " cannot hold a line break.";
        // Compares with the earlier keywords only, so each pair is tested once. Both would land on
        // the same key of the section, and the later value would replace the earlier one.
        for (std::size_t j = 0; j < i; ++j) {
            if (sameKey(definition.attributes[j].key, attribute.key))
                return "The keyword " + attribute.key + " is given twice.";
        }
    }
    return {};
}

void OdbcInstaller::write(DataSourceScope scope, const DataSourceDefinition& definition,
    const std::optional<DataSourceDefinition>& previous)
{
    // Validation comes before the first installer write, so a refused definition leaves the stored
    // data untouched and needs no undo.
    const std::string problemText = problem(definition);
    if (!problemText.empty())
        throw Error(problemText);

    ConfigMode mode(api_, scope);
    const char* const name = definition.name.c_str();
    auto undoAndThrow = [&](const std::string& what) {
        // The messages are collected before the undo, whose own installer calls could replace the
        // error records of the call that failed.
        const std::string messages = installerMessages();
        // Take away what was written; a replaced data source gets its old section back.
        api_.SQLRemoveDSNFromIni(name);
        // Only a replacement under the same name has overwritten the old section. In a rename the
        // old section still stands under its own name, and removing the new one is enough.
        if (previous && sameKey(previous->name, definition.name)) {
            api_.SQLWriteDSNToIni(previous->name.c_str(), previous->driver.c_str());
            if (!previous->description.empty())
                api_.SQLWritePrivateProfileString(
                    name, "Description", previous->description.c_str(), kDataSourceFile);
            for (const Attribute& attribute : previous->attributes)
                api_.SQLWritePrivateProfileString(
                    name, attribute.key.c_str(), attribute.value.c_str(), kDataSourceFile);
        }
        throw Error(what + (messages.empty() ? std::string(".") : ":\n" + messages));
    };

    // This call must come first: it starts the section afresh with its Driver entry, so keywords
    // dropped in an edit do not survive, and the calls below add to it.
    if (!api_.SQLWriteDSNToIni(name, definition.driver.c_str()))
        undoAndThrow(
            "The data source '" + definition.name + "' could not be written to the " + scopeText(scope));
    if (!definition.description.empty()
        && !api_.SQLWritePrivateProfileString(
            name, "Description", definition.description.c_str(), kDataSourceFile))
        undoAndThrow("The description of '" + definition.name + "' could not be written");
    for (const Attribute& attribute : definition.attributes) {
        if (!api_.SQLWritePrivateProfileString(
                name, attribute.key.c_str(), attribute.value.c_str(), kDataSourceFile))
            undoAndThrow(
                "The keyword " + attribute.key + " of '" + definition.name + "' could not be written");
    }
}

void OdbcInstaller::add(DataSourceScope scope, const DataSourceDefinition& definition)
{
    requireLibrary();
    // Without this check write would replace the existing section, and with no previous definition
    // to restore, a failed write would then remove it.
    if (exists(scope, definition.name))
        throw Error("The " + scopeText(scope) + " already have one named '" + definition.name + "'.");
    write(scope, definition, std::nullopt);
}

void OdbcInstaller::replace(
    DataSourceScope scope, const std::string& oldName, const DataSourceDefinition& definition)
{
    requireLibrary();
    // The old definition is read in full before anything changes, because write needs it to
    // restore the section on failure.
    std::optional<DataSourceDefinition> previous = read(scope, oldName);
    if (!previous)
        throw Error("The " + scopeText(scope) + " have no data source named '" + oldName + "' any more.");
    // A new spelling that sameKey equates with the old name is no rename: exists would find the
    // data source itself, and the final remove would delete what was just written.
    const bool renamed = !sameKey(oldName, definition.name);
    if (renamed && exists(scope, definition.name))
        throw Error("The " + scopeText(scope) + " already have one named '" + definition.name + "'.");
    write(scope, definition, previous);
    // The old section goes last, so a write that throws leaves it in place.
    if (renamed)
        remove(scope, oldName);
}

void OdbcInstaller::remove(DataSourceScope scope, const std::string& name)
{
    requireLibrary();
    ConfigMode mode(api_, scope);
    if (!api_.SQLRemoveDSNFromIni(name.c_str())) {
        // Fetched at once, before the ConfigMode destructor makes another installer call.
        const std::string messages = installerMessages();
        throw Error("The data source '" + name + "' could not be removed from the " + scopeText(scope)
            + (messages.empty() ? std::string(".") : ":\n" + messages));
    }
}

} // namespace odbc
