#pragma once

#include <QFont>

namespace platform {

/// The face the result views and the About box were designed in: MS Sans Serif 8 pt, or the
/// system's sans-serif face where there is none (Linux has no MS Sans Serif; fontconfig picks
/// its substitute).
QFont designedFont();

} // namespace platform
