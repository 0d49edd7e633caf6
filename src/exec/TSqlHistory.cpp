#include "exec/TSqlHistory.h"

namespace exec {

void TSqlHistory::AddText(const std::string& text)
{
    entries_.push_back(text);
    ++Cursor;
}

void TSqlHistory::MoveNext()
{
    if (!IsLast())
        ++Cursor;
}

void TSqlHistory::MovePrior()
{
    if (!IsFirst())
        --Cursor;
}

} // namespace exec
