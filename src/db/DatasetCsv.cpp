/*
 * Turns an open result into a CSV file in one pass. writeCsv sends the field names, then the rows
 * the dataset already holds, then the blocks readRest hands over. Each value is first brought into
 * the file's encoding, then quoted and gathered in a buffer that goes out in large pieces. The
 * commit must come last, since only it puts the new content in the target's place.
 */
#include "db/DatasetCsv.h"

#include "db/Dataset.h"

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <exception>

namespace db {

namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

/// The lines of the file, gathered and written in large pieces.
class CsvOut {
public:
    explicit CsvOut(const std::string& path)
        : file_(QString::fromStdString(path))
        , path_(path)
    {
        // Unbuffered: the lines are gathered here, and a failed write then says why.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            fail();
        // The flush check comes only after a whole line, so the buffer can pass the threshold by
        // up to one line; the extra 64 KiB takes that overshoot without reallocating unless the
        // line is longer.
        buffer_.reserve(kFlushBytes + 64 * 1024);
    }

    void field(std::string_view value, bool first)
    {
        if (!first)
            buffer_ += ',';
        if (value.empty()) {
            buffer_ += "\"\"";
        } else if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
            buffer_ += value;
        } else {
            buffer_ += '"';
            // Copies the stretch before each quote, then two quotes in its place: a"b goes as a,
            // then "", then b. When no quote is left, npos as the length takes the remainder.
            for (std::size_t at = 0;;) {
                const std::size_t quote = value.find('"', at);
                buffer_.append(value.substr(at, quote == std::string_view::npos ? quote : quote - at));
                if (quote == std::string_view::npos)
                    break;
                buffer_ += "\"\"";
                at = quote + 1;
            }
            buffer_ += '"';
        }
    }
    void nullField(bool first)
    {
        if (!first)
            buffer_ += ',';
    }
    void endLine()
    {
        buffer_ += "\r\n";
        if (buffer_.size() >= kFlushBytes)
            flush();
    }
    void commit()
    {
        flush();
        if (!file_.commit())
            fail();
    }

private:
    void flush()
    {
        // A short write is followed by one that fails and says why.
        for (std::size_t done = 0; done < buffer_.size();) {
            const qint64 wrote
                = file_.write(buffer_.data() + done, static_cast<qint64>(buffer_.size() - done));
            // Zero counts as a failure too, since a loop without progress would never end.
            if (wrote <= 0)
                fail();
            done += static_cast<std::size_t>(wrote);
        }
        buffer_.clear();
    }
    [[noreturn]] void fail()
    {
        const std::string reason = file_.errorString().toStdString();
        file_.cancelWriting();
        throw Error("Cannot save file " + path_ + ": " + reason);
    }

    QSaveFile file_;
    std::string path_;
    std::string buffer_;
};

/// A value's text as the file holds it: UTF-8 as it is, other bytes one Latin-1 character
/// each, binary data as hex.
std::string_view fileText(std::string_view value, FieldClass type, std::string& scratch)
{
    // The returned view points into value or into scratch, so it must be used before the next call
    // with the same scratch. An empty binary value still gives 0x.
    if (type == FieldClass::Binary) {
        static const char digits[] = "0123456789ABCDEF";
        scratch.assign("0x");
        for (const char c : value) {
            const auto b = static_cast<unsigned char>(c);
            scratch += digits[b >> 4];
            scratch += digits[b & 15];
        }
        return scratch;
    }
    const bool ascii = std::all_of(
        value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || QByteArrayView(value.data(), static_cast<qsizetype>(value.size())).isValidUtf8())
        return value;
    // One invalid sequence converts the whole value: a lone byte E9 becomes the two UTF-8 bytes C3
    // A9.
    scratch = QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())).toStdString();
    return scratch;
}

template <class Rows>
void writeRows(
    CsvOut& out, const std::vector<Field>& fields, const Rows& rows, std::size_t count, std::string& scratch)
{
    for (std::size_t row = 0; row < count; ++row) {
        for (std::size_t column = 0; column < fields.size(); ++column) {
            const Cell value = rows.cell(row, column);
            if (value.isNull)
                out.nullField(column == 0);
            else
                out.field(fileText(value.text, fields[column].type, scratch), column == 0);
        }
        out.endLine();
    }
}

} // namespace

std::size_t writeCsv(Dataset& dataset, const std::string& path)
{
    if (!dataset.isActive())
        throw Error("No result to save");
    if (dataset.isIncomplete())
        throw Error(kCsvNeedsWholeResult);
    // A copy, because fields() refers into the dataset and is empty once that closes, while the
    // window may repaint during a fetch.
    const std::vector<Field> fields = dataset.fields();
    CsvOut out(path);
    std::string scratch;
    for (std::size_t column = 0; column < fields.size(); ++column)
        out.field(fileText(fields[column].name, FieldClass::Text, scratch), column == 0);
    out.endLine();

    // These rows stay in the dataset, so a failure while writing them needs no readOutLost and
    // happens outside the try.
    std::size_t written = dataset.rowCount();
    writeRows(out, fields, dataset, written, scratch);
    try {
        // A failed write stops the reading; it is thrown once the dataset has settled.
        std::exception_ptr writeFailure;
        const bool whole = dataset.readRest([&](const RowStore& block) {
            try {
                writeRows(out, fields, block, block.rows(), scratch);
            } catch (const Error&) {
                writeFailure = std::current_exception();
                return false;
            }
            written += block.rows();
            return true;
        });
        // Checked first: a refused block also makes readRest return false, and the message would
        // then blame the reading.
        if (writeFailure)
            std::rethrow_exception(writeFailure);
        if (!whole)
            throw Error("The rest of the result could not be read: " + dataset.fetchError());
        // Inside the try because a failed last write or rename loses the handed-on rows just as
        // well.
        out.commit();
    } catch (...) {
        // The rows read for the file went nowhere; the result must not say they are in it.
        dataset.readOutLost();
        throw;
    }
    return written;
}

} // namespace db
