/*
 * Presents a dataset as a table and keeps the number of rows announced to the views, rows_, apart
 * from the number the dataset holds. Signals drive it: another dataset, an opening or closing and
 * a refresh end in reset, fetched rows and cut-offs in catchUp, and moves of the record in
 * markCurrent. While a change is being announced, notifying_ makes catchUp, markCurrent and
 * canFetchMore hold back, and what they missed is made up for afterwards. Values are read from the
 * dataset at each request, but the columns are a copy taken at the last reset.
 */
#include "views/ResultModel.h"

#include "db/DataSource.h"
#include "db/Dataset.h"
#include "views/CellText.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScopedValueRollback>
#include <algorithm>

namespace views {

const QString ResultModel::kNullText = QStringLiteral("NULL");
const QString ResultModel::kIncompleteText = QStringLiteral("result incomplete: the rest could not be read");
const QString ResultModel::kStoppedText = QStringLiteral("result incomplete: the fetch was stopped");
const QString ResultModel::kReadOutText = QStringLiteral(
    "result incomplete: the rest went into the file and is not kept here (refresh reads it again)");
const QString ResultModel::kReadOutLostText = QStringLiteral(
    "result incomplete: the rest was read for a file that was not saved (refresh reads it again)");

namespace {

const QChar kLineBreakMark(0x21B5); // ↵
const QChar kEllipsis(0x2026); // …

bool isNumeric(db::FieldClass type)
{
    return type == db::FieldClass::Integer || type == db::FieldClass::Decimal
        || type == db::FieldClass::Float;
}

// The length of text cut after at most `limit` bytes without splitting a UTF-8 sequence.
std::size_t cutLength(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    // text[n] is the first byte left out; while it is a continuation byte the cut lies inside a
    // sequence and moves back. For the bytes 61 C3 A9 and a limit of 2, n goes from 2 to 1 and
    // only the first byte is kept.
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

QString hexText(std::string_view bytes, std::size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    // Room for the prefix, two digits a byte and the ellipsis that cellText may append. The caller
    // keeps count within the size of bytes.
    out.reserve(static_cast<qsizetype>(2 + 2 * count + 1));
    out += QStringLiteral("0x");
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 15]);
    }
    return out;
}

// One line: a line break (CR LF counting as one) becomes ↵, a tab a blank, any other control
// character its picture (␀ ...), so nothing in a value can break the cell's row.
QString oneLine(const QString& text)
{
    const auto needsWork = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (std::none_of(text.begin(), text.end(), needsWork))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == '\r') {
            out += kLineBreakMark;
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == '\n') {
            out += kLineBreakMark;
        } else if (c == '\t') {
            out += QLatin1Char(' ');
        } else if (c < 0x20) {
            // The pictures stand in the order of the control codes from U+2400 on, so 0x1B gives
            // U+241B. 0x7F lies outside that run and is handled on its own.
            out += QChar(static_cast<char16_t>(0x2400 + c));
        } else if (c == 0x7F) {
            out += QChar(0x2421);
        } else {
            out += text[i];
        }
    }
    return out;
}

// The row indicator: a small triangle pointing at the current record, and a blank of the same
// size for every other row, so the row titles keep their width as the record moves.
QIcon indicatorPicture(bool current)
{
    constexpr int kSide = 10;
    QPixmap picture(kSide, kSide);
    // A new pixmap has undefined content, so it is cleared for the blank picture too.
    picture.fill(Qt::transparent);
    if (current) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QGuiApplication::palette().color(QPalette::ButtonText));
        const QPointF triangle[] = { { 2.0, 1.0 }, { 8.0, 5.0 }, { 2.0, 9.0 } };
        painter.drawPolygon(triangle, 3);
    }
    return QIcon(picture);
}

} // namespace

ResultModel::ResultModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

QString ResultModel::cellText(std::string_view value, db::FieldClass type, std::size_t limit, bool* cut)
{
    QString text;
    bool longer = false;
    if (type == db::FieldClass::Binary) {
        // A byte takes two digits, so a limit of 256 shows 128 bytes. The prefix and the ellipsis
        // are not counted against the limit.
        const std::size_t count = std::min(value.size(), limit / 2);
        longer = count < value.size();
        text = hexText(value, count);
    } else {
        // The cut comes before the conversion, so a huge value costs no more than limit bytes of
        // work. It has to respect UTF-8 sequences: half a sequence at the end would make the text
        // invalid, and it would be read as a character per byte.
        const std::size_t n = cutLength(value, limit);
        longer = n < value.size();
        text = oneLine(bytesText(value.substr(0, n)));
    }
    if (longer)
        text += kEllipsis;
    if (cut)
        *cut = longer;
    return text;
}

void ResultModel::setDataSource(db::DataSource* source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source)
        connect(source, &db::DataSource::datasetChanged, this, &ResultModel::bindDataset);
    // Called for a null source as well, so that the table is emptied.
    bindDataset(source ? source->dataset() : nullptr);
}

void ResultModel::bindDataset(db::Dataset* dataset)
{
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    if (dataset) {
        // Opening or closing may bring other columns, so it resets plainly; dataReset goes through
        // refreshed, which compares the columns first.
        connect(dataset, &db::Dataset::activeChanged, this, &ResultModel::reset);
        connect(dataset, &db::Dataset::dataReset, this, &ResultModel::refreshed);
        connect(dataset, &db::Dataset::rowsFetched, this, &ResultModel::catchUp);
        // A cut-off takes the same path as new rows, because rows not yet announced have to go in
        // before the row that reports it.
        connect(dataset, &db::Dataset::resultCutOff, this, &ResultModel::catchUp);
        connect(dataset, &db::Dataset::currentChanged, this, &ResultModel::markCurrent);
    }
    reset();
}

void ResultModel::reset()
{
    {
        // The inner block ends this guard before catchUp is called, which would otherwise return
        // at once and leave out rows that arrived during the reset.
        QScopedValueRollback<bool> notifying(notifying_, true);
        beginResetModel();
        if (dataset_ && dataset_->isActive()) {
            fields_ = dataset_->fields();
            rows_ = static_cast<int>(dataset_->rowCount());
            // Needs no insert notice of its own, since the reset covers all rows.
            cutRow_ = dataset_->isIncomplete();
        } else {
            fields_.clear();
            rows_ = 0;
            cutRow_ = false;
        }
        // Must follow the setting of rows_, which currentRecordRow compares with. No header signal
        // is needed, as a reset makes the views read the titles again.
        marked_ = currentRecordRow();
        endResetModel();
    }
    catchUp();
}

void ResultModel::refreshed()
{
    const auto sameName = [](const db::Field& a, const db::Field& b) { return a.name == b.name; };
    const std::vector<db::Field>& fields = dataset_->fields();
    // The comparison has to happen before reset overwrites fields_. Names and their order count,
    // types do not: id, name against name, id is a different set of columns, and so is one with a
    // column more. The flag falls back when this method returns, so views can read it only while
    // they handle the reset.
    QScopedValueRollback<bool> keeping(
        keepsColumns_, std::equal(fields.begin(), fields.end(), fields_.begin(), fields_.end(), sameName));
    reset();
}

void ResultModel::catchUp()
{
    // Rows that arrive while the views hear of a change (a handler moved the record past the
    // fetched rows) are announced once that change is over, never inside it.
    if (notifying_)
        return;
    // A loop, because a handler of the insertion may cause another fetch, and the nested catchUp
    // returns at once. With 1000 rows announced and 2000 fetched, the first round announces 1000
    // to 1999; if the dataset has grown to 3000 meanwhile, the next round announces 2000 to 2999.
    while (dataset_ && dataset_->isActive() && rows_ < static_cast<int>(dataset_->rowCount())) {
        QScopedValueRollback<bool> notifying(notifying_, true);
        // Read once, so the announced range and the new rows_ agree even if the dataset grows
        // during beginInsertRows.
        const int end = static_cast<int>(dataset_->rowCount());
        beginInsertRows({}, rows_, end - 1);
        rows_ = end;
        endInsertRows();
    }
    // A result is cut off only after its last rows came, so the row that says so goes last;
    // a cut that is told again (its reason changed) changes what that row says.
    if (dataset_ && dataset_->isActive() && dataset_->isIncomplete()) {
        if (!cutRow_) {
            QScopedValueRollback<bool> notifying(notifying_, true);
            // The cut-off row has the index rows_, just after the last record; records inserted
            // later at that index would push it down.
            beginInsertRows({}, rows_, rows_);
            cutRow_ = true;
            endInsertRows();
        } else {
            emit dataChanged(index(rows_, 0), index(rows_, std::max(0, columnCount() - 1)));
        }
        // The tool tips of the column titles carry the cut-off text too.
        emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
    }
    // Catches up with a move of the record that markCurrent ignored while notifying_ was set, and
    // marks a record whose row has only now been announced.
    markCurrent();
}

int ResultModel::currentRecordRow() const
{
    if (!dataset_ || !dataset_->isActive() || dataset_->isEmpty())
        return -1;
    // recNo serves as a row index unchanged, so it counts from 0.
    const auto row = static_cast<int>(dataset_->recNo());
    // A record beyond the announced rows is marked once its row is announced.
    return row < rows_ ? row : -1;
}

void ResultModel::markCurrent()
{
    if (notifying_)
        return;
    const int row = currentRecordRow();
    if (row == marked_)
        return;
    const int old = marked_;
    // Set before the signals go out: headerData compares with marked_, and views that read both
    // titles again must find the new row.
    marked_ = row;
    if (old >= 0)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0)
        emit headerDataChanged(Qt::Vertical, row, row);
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_ + (cutRow_ ? 1 : 0);
}

QString ResultModel::cutOffText() const
{
    // With no dataset, or with a reason not listed here, the general text is used.
    switch (dataset_ ? dataset_->cutOff() : db::Dataset::CutOff::None) {
    case db::Dataset::CutOff::Stopped:
        return kStoppedText;
    case db::Dataset::CutOff::ReadOut:
        return kReadOutText;
    case db::Dataset::CutOff::ReadOutLost:
        return kReadOutLostText;
    default:
        return kIncompleteText;
    }
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !dataset_ || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    // rowCount() includes the cut-off row, so the check above lets it through. It has to branch
    // off here, because the dataset has no record at that index and the cell call below would ask
    // for one.
    if (index.row() == rows_)
        return cutOffData(index.column(), role);
    const db::FieldClass type = fields_[static_cast<std::size_t>(index.column())].type;
    // Answers the alignment, which depends on the column alone, and turns away roles without an
    // answer before a cell is read from the dataset. A new role that needs the value has to be
    // added to both switches.
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::Alignment((isNumeric(type) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
    case NullRole:
    case ValueRole:
        break;
    default:
        return {};
    }
    const db::Cell cell
        = dataset_->cell(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column()));
    switch (role) {
    case Qt::DisplayRole:
        return cell.isNull ? kNullText : cellText(cell.text, type, kCellBytes);
    case NullRole:
        return cell.isNull;
    case ValueRole:
        if (cell.isNull)
            return QString();
        // cellText shows half as many bytes as its limit, so twice the size gives the whole value:
        // 3 bytes with a limit of 6 give all 6 digits and no ellipsis. Other values skip oneLine
        // and keep their line breaks and tabs.
        return type == db::FieldClass::Binary ? cellText(cell.text, type, cell.text.size() * 2)
                                              : bytesText(cell.text);
    case Qt::ForegroundRole:
        return cell.isNull ? QVariant(QBrush(Qt::gray)) : QVariant();
    case Qt::FontRole: {
        if (!cell.isNull)
            return {};
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    case Qt::ToolTipRole: {
        // Only for a value the cell cannot show whole; as plain text, whatever the value holds.
        const bool multiLine = cell.text.find_first_of("\r\n") != std::string_view::npos;
        // A value of 300 bytes gets a tool tip, and so does one of 10 bytes with a line feed in
        // it, since the cell shows only a mark for the break. Binary values get none, even when
        // the cell cuts them.
        if (cell.isNull || (cell.text.size() <= kCellBytes && !multiLine) || type == db::FieldClass::Binary)
            return {};
        const std::size_t n = cutLength(cell.text, kToolTipBytes);
        QString text = bytesText(cell.text.substr(0, n));
        if (n < cell.text.size())
            text += kEllipsis;
        // Qt takes a tool tip that looks like markup for rich text, so the value is escaped and
        // shows its own angle brackets literally. The pre-wrap style keeps its line breaks and
        // runs of blanks, which rich text would otherwise collapse.
        return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
    }
    default:
        return {};
    }
}

QVariant ResultModel::cutOffData(int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return column == 0 ? cutOffText() : QString();
    case Qt::ToolTipRole: {
        // Only data calls this method, after it has checked dataset_.
        const std::string& error = dataset_->fetchError();
        return error.empty() ? cutOffText() : cutOffText() + QLatin1Char('\n') + bytesText(error);
    }
    case Qt::ForegroundRole:
        return QBrush(Qt::darkRed);
    case Qt::FontRole: {
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    case NullRole:
        // The row is neither NULL nor a value: a reader of NullRole and ValueRole gets false and
        // an empty text, not the notice.
        return false;
    case ValueRole:
        return QString();
    default:
        return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Stands before the check for the display role, which would hand this role to the base class.
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal && cutRow_)
        return cutOffText();
    if (role == Qt::DecorationRole && orientation == Qt::Vertical && section >= 0 && section < rows_) {
        // The reference picks one of two cached icons, which is drawn at its first use and then
        // shared by all rows. The caches are mutable because this method is const. The cut-off row
        // gets no icon, as its section equals rows_.
        QIcon& picture = section == marked_ ? indicator_ : blank_;
        if (picture.isNull())
            picture = indicatorPicture(section == marked_);
        return picture;
    }
    if (role != Qt::DisplayRole || section < 0)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (section >= columnCount())
            return {};
        const std::string& name = fields_[static_cast<std::size_t>(section)].name;
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    // Row titles count from 1, so section 0 shows 1; the cut-off row has no number.
    return section < rows_ ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const
{
    // The cut-off row is no record: it cannot become current or be selected.
    return index.isValid() && index.row() < rows_ ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                                  : Qt::NoItemFlags;
}

bool ResultModel::canFetchMore(const QModelIndex& parent) const
{
    // Not while the views hear of a change: their handlers would nest a change inside it.
    return !notifying_ && !parent.isValid() && dataset_ && dataset_->isActive() && !dataset_->allFetched()
        && !dataset_->isFetching();
}

void ResultModel::fetchMore(const QModelIndex& parent)
{
    // Asked again here, so a call made without canFetchMore neither starts a second fetch during a
    // running one nor touches a closed dataset. The new rows are not inserted here: they come in
    // through rowsFetched and catchUp.
    if (!canFetchMore(parent))
        return;
    // A failure cuts the result off; the dataset's owner reports it.
    dataset_->fetchMore(kFetchBlock);
}

} // namespace views
