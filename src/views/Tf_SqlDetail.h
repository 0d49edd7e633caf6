#pragma once

#include "db/DataSource.h"

#include "views/SecondaryWindow.h"

#include <QPointer>

class QStatusBar;

namespace platform {
class Dialogs;
}

namespace views {

class RecordNavigator;
class StringGrid;

/// The record detail window: the fields of the current record of a data source as name and
/// value pairs, with a navigator of its own on the same source. It follows every data change
/// of the source at once, and only reads. Created for each use, shown modally through the
/// dialogs seam (which also shows the text viewer it opens) and freed when it closes.
class Tf_SqlDetail final : public SecondaryWindow {
    Q_OBJECT
public:
    /// Source is not owned; it must outlive the window or be destroyed before it.
    Tf_SqlDetail(QWidget* owner, db::DataSource* Source, platform::Dialogs& dialogs);
    ~Tf_SqlDetail() override;

    QWidget* Panel1;
    QWidget* Panel2;
    RecordNavigator* DBNavigator1;
    StringGrid* StringGrid1;
    QStatusBar* StatusBar1;
    /// The data source whose current record is shown.
    QPointer<db::DataSource> Source;

    /// Refills StringGrid1 from the current record of Source's dataset.
    void ShowRecord();
    void SourceDataChange();
    /// Opens the text viewer on the current cell when it is a value.
    void StringGrid1DblClick();

    static constexpr QRect kDesignedGeometry { 293, 181, 381, 427 };

private:
    void FormCreate();
    void FormDestroy();

    platform::Dialogs& dialogs_;
};

} // namespace views
