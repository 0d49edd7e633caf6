#pragma once

#include <cstddef>
#include <string>

namespace exec {

/// What a run needs of the window it runs in. The window implements it over its widgets;
/// tests and benchmarks record or discard the calls. None of the calls may throw.
class RunHost {
public:
    /// The tabs under the editor: the grid and the results log.
    enum class Page { Grid, Result };

    virtual ~RunHost() = default;

    virtual void showPage(Page page) = 0;
    /// Shows the SQL-wait cursor, remembering the one shown before; endWait restores it.
    virtual void beginWait() = 0;
    virtual void endWait() = 0;
    /// Appends a line (line breaks inside start further lines) to the results log.
    virtual void addResultLine(const std::string& line) = 0;
    /// Lets the window repaint: pending paint and layout work, no user input.
    virtual void processEvents() = 0;
    /// The script error box: caption "Error", the message, one button "Cancel"; returns when
    /// it is closed.
    virtual void scriptError(const std::string& message) = 0;
    /// The application's error report.
    virtual void reportError(const std::string& message) = 0;
    /// The failure just logged found the session gone: the log says once what that means
    /// (db::Connection::kSessionLost).
    virtual void connectionLost() = 0;
    /// A statement of a script failed: where it lies in the run's text (0-based offset and
    /// length), so that the window can show it. Nothing by default.
    virtual void statementFailed(std::size_t /*offset*/, std::size_t /*length*/) { }
    /// The script could not be cut: where its unclosed string or comment begins in the run's
    /// text. Nothing by default.
    virtual void scriptUncut(std::size_t /*offset*/) { }
    /// Statement `index` (0-based) of the script's `count` is about to run; called for each,
    /// so it must cost next to nothing. Nothing by default.
    virtual void statementStarted(std::size_t /*index*/, std::size_t /*count*/) { }
    /// The script's statements are done, or it was stopped or ended by a failure: `ran` of them
    /// ran, `failed` of those failed. Not called for a script that could not be cut.
    virtual void scriptEnded(std::size_t /*ran*/, std::size_t /*failed*/) { }
    /// The user pressed the Stop during the run (the call it hit has ended since). A script
    /// runs no further statement then.
    virtual bool stopRequested() { return false; }
};

} // namespace exec
