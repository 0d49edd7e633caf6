#pragma once

#include "db/DataSource.h"

#include <QPointer>
#include <QWidget>
#include <array>

class QAction;
class QToolButton;

namespace platform {
class Dialogs;
}

namespace views {

/// The record navigator strip on a data source: first, prior, next, last and refresh, as
/// flat picture buttons 25 pixels square without tool tips. Every button is disabled while
/// the source has no open dataset; first and prior are disabled at the beginning of the
/// data, next and last at its end; refresh is enabled whenever the dataset is open.
///
/// A move can talk to the server (next and last fetch rows, refresh runs the query again):
/// it shows the wait cursor. A failure there is the dataset's owner's to report
/// (Dataset::fetchFailed); any other goes to the application's error report through the
/// dialogs seam. The buttons take no keyboard focus, so the grid beside keeps it.
class RecordNavigator final : public QWidget {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbRefresh };
    static constexpr int kButtonCount = 5;
    static constexpr int kButtonSize = 25;

    explicit RecordNavigator(platform::Dialogs& dialogs, QWidget* parent = nullptr);

    /// Binds the strip to a data source (not owned; nullptr unbinds).
    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return source_; }

    QAction* action(Button button) const { return actions_[button]; }
    QToolButton* button(Button button) const { return buttons_[button]; }

private:
    void run(Button button);
    void updateButtons();

    platform::Dialogs& dialogs_;
    QPointer<db::DataSource> source_;
    std::array<QAction*, kButtonCount> actions_ {};
    std::array<QToolButton*, kButtonCount> buttons_ {};
};

} // namespace views
