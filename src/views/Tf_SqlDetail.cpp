/*
 * Builds a window with a record navigator above a two-column grid, and fills the grid with the
 * names and values of the current record. ShowRecord does all the filling: once on creation, then
 * again on every dataChange signal. A double-click on a value hands its text to a modal viewer.
 */
#include "views/Tf_SqlDetail.h"

#include "db/DataSource.h"
#include "platform/Dialogs.h"
#include "views/CellText.h"
#include "views/RecordNavigator.h"
#include "views/StringGrid.h"
#include "views/Tf_memo.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace views {

Tf_SqlDetail::Tf_SqlDetail(QWidget* owner, db::DataSource* Source, platform::Dialogs& dialogs)
    : SecondaryWindow(owner, QStringLiteral("f_SqlDetail"), QStringLiteral("Detail"), kDesignedGeometry)
    , Source(Source)
    , dialogs_(dialogs)
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(32);
    body()->addWidget(Panel2);

    DBNavigator1 = new RecordNavigator(dialogs, Panel2);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->move(8, 3);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(3, 3, 3, 3);
    body()->addWidget(Panel1, 1);

    StringGrid1 = new StringGrid(Panel1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setFrameShape(QFrame::NoFrame);
    StringGrid1->setColumnCount(2);
    StringGrid1->setFixedCols(1);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(180);
    StringGrid1->horizontalHeader()->setMinimumSectionSize(0);
    StringGrid1->horizontalHeader()->setFixedHeight(15);
    // Lifts the lower bound that Qt takes from font and style, so that rows of 15 pixels are
    // allowed.
    StringGrid1->verticalHeader()->setMinimumSectionSize(0);
    StringGrid1->verticalHeader()->setDefaultSectionSize(15);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    panelLayout->addWidget(StringGrid1);

    StatusBar1 = addStatusBar();
    connect(StringGrid1, &StringGrid::gridDoubleClicked, this, &Tf_SqlDetail::StringGrid1DblClick);
    // Comes last, because it uses the navigator and the grid made above.
    FormCreate();
}

// The child widgets are deleted only after this body, by the base class, so FormDestroy can still
// reach the navigator.
Tf_SqlDetail::~Tf_SqlDetail()
{
    FormDestroy();
}

// The connection reports later changes only, so the first record is shown by a direct call.
// Without a Source the grid gets its one empty row.
void Tf_SqlDetail::FormCreate()
{
    DBNavigator1->setDataSource(Source);
    if (Source)
        connect(Source, &db::DataSource::dataChange, this, &Tf_SqlDetail::SourceDataChange);
    ShowRecord();
    // The current cell starts on the value of the first field (or the one plain row).
    StringGrid1->setCurrentCell(0, 1);
}

void Tf_SqlDetail::FormDestroy()
{
    // Source is a QPointer and reads as null once the data source is destroyed; Qt has then
    // dropped the connection itself.
    if (Source)
        disconnect(Source, &db::DataSource::dataChange, this, &Tf_SqlDetail::SourceDataChange);
    DBNavigator1->setDataSource(nullptr);
}

void Tf_SqlDetail::SourceDataChange()
{
    ShowRecord();
}

void Tf_SqlDetail::ShowRecord()
{
    const db::Dataset* dataset = Source ? Source->dataset() : nullptr;
    const int fieldCount = dataset ? static_cast<int>(dataset->fields().size()) : 0;
    // A text grid keeps at least one row: with no fields the title row goes, and the one row
    // left is a plain, empty one.
    if (fieldCount == 0) {
        // Set before the cells are written, since it decides which table row a grid row means. The
        // two cells are emptied because texts of an earlier record may still be there.
        StringGrid1->setFixedRows(0);
        StringGrid1->setRowCount(1);
        StringGrid1->setCell(0, 0, QString());
        StringGrid1->setCell(1, 0, QString());
        return;
    }
    StringGrid1->setFixedRows(1);
    // Counts table rows, without the title row. Three fields make table rows 0 to 2, which setCell
    // addresses as grid rows 1 to 3.
    StringGrid1->setRowCount(fieldCount);
    const std::vector<db::Field>& fields = dataset->fields();
    for (int i = 0; i < fieldCount; ++i) {
        StringGrid1->setCell(0, i + 1, bytesText(fields[i].name));
        StringGrid1->setCell(1, i + 1, cellText(dataset->currentCell(i)));
    }
}

void Tf_SqlDetail::StringGrid1DblClick()
{
    // Row -1 means no current cell, and row 0 is the plain row shown when there are no fields;
    // neither holds a value.
    if (StringGrid1->col() != 1 || StringGrid1->row() <= 0)
        return;
    Tf_memo memo(this, StringGrid1->cell(1, StringGrid1->row()));
    dialogs_.exec(memo);
}

} // namespace views
