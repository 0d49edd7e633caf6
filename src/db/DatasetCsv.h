#pragma once

#include <cstddef>
#include <string>

namespace db {

class Dataset;

/// Writes the whole result of an open dataset to a file as CSV (RFC 4180): a line of the field
/// names, then a line per row, fields separated by commas and lines ended by CR LF; a field
/// that holds a comma, a double quote, CR or LF goes in double quotes, its quotes doubled. A
/// NULL is an empty field and an empty text a quoted empty one (""). The file is UTF-8: a text
/// that is not valid UTF-8 gives each byte as one Latin-1 character, and binary values go as
/// hex ("0x00FF"), as the grid shows them.
///
/// The rows fetched so far come from the dataset; the rest is read as it is written and not
/// kept (Dataset::readRest), so memory stays small whatever the size of the result. The file
/// is written beside the target and renamed over it at the end: a failure leaves the target as
/// it was. Returns the rows written; throws db::Error when the result is already cut off,
/// when the file cannot be written, or when the rest of the result cannot be read (the
/// dataset's fetchFailed has the server's message then).
std::size_t writeCsv(Dataset& dataset, const std::string& path);

/// writeCsv's answer for a result that is already cut off.
inline constexpr const char* kCsvNeedsWholeResult
    = "The result is incomplete; refresh it to save the whole result";

} // namespace db
