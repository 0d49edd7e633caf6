#pragma once

#include "db/Session.h"

#include <string>

// What the backends share; not part of the layer's public face.
namespace db {

/// A client's message without the line break and blanks it ends with.
inline std::string trimMessage(const char* message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

/// The result of a statement that returns no rows, opened as a query: no fields, no rows.
class EmptyCursor final : public Cursor {
public:
    const std::vector<Field>& fields() const override { return fields_; }
    bool fetch(RowStore&, std::size_t) override { return false; }

private:
    std::vector<Field> fields_;
};

} // namespace db
