#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace odbc {

class OdbcApi;

/// The ODBC behaviour version an environment asks for: ODBC 2 (SQL_OV_ODBC2) or 3 (SQL_OV_ODBC3).
enum TOdbcVerze { OdbcVer2 = 0, OdbcVer3 = 1 };

/// One ODBC environment handle and the list of data sources the driver manager knows.
///
/// Activation allocates the handle, asks for the version in Verze (a failure hands every
/// diagnostic record to the warning sink and activation goes on) and fills the lists;
/// deactivation frees the handle and keeps the lists. Activation must follow
/// LoadOdbcLibraries and deactivation precede UnloadOdbcLibraries. Without a loaded driver
/// manager the environment stays inactive with empty lists (the load already warned); a
/// driver manager that lacks a needed call makes activation throw odbc::Error naming it.
class TOdbcEnv : public QObject {
    Q_OBJECT
public:
    using Handle = void*;

    /// On the process-wide binding.
    explicit TOdbcEnv(QObject* owner = nullptr);
    TOdbcEnv(OdbcApi& api, QObject* owner = nullptr);
    ~TOdbcEnv() override;

    /// The binding it works on.
    OdbcApi& api() const { return api_; }

    /// The handle allocated by the last activation.
    Handle handle() const { return handle_; }
    bool Active() const { return active_; }
    /// Activates or deactivates; the value it already has does nothing.
    void setActive(bool active);
    void Open() { setActive(true); }
    void Close() { setActive(false); }

    /// Taken at the next activation.
    TOdbcVerze Verze = OdbcVer2;
    /// The data-source names in the driver manager's order (user and system together,
    /// duplicates kept), and each one's description at the same index.
    std::vector<std::string> DataSourceNames;
    std::vector<std::string> DataSourceDescriptions;

    /// Refills both lists from the driver manager; a failure ends the list early, silently.
    void RefreshDataSources();

    /// Runs the data-source administrator over the parent window, then refreshes the lists
    /// whatever happened. ownAdministrator, when given, is the program's own administrator
    /// and stands where the driver manager has none (driverManagerHasAdministrator());
    /// otherwise SQLManageDataSources runs with the parent window and its result is ignored.
    /// A missing SQLManageDataSources throws odbc::Error after the refresh.
    void ManageDataSources(void* parentWindow, const std::function<void()>& ownAdministrator = {});

    /// Where the diagnostic messages of activation go, one call each (the window shows a
    /// warning box per message). Unset: they are dropped.
    void setWarningSink(std::function<void(const std::string&)> sink) { warn_ = std::move(sink); }

private:
    void activate();
    void deactivate();

    OdbcApi& api_;
    Handle handle_ = nullptr;
    bool active_ = false;
    std::function<void(const std::string&)> warn_;
};

} // namespace odbc
