#pragma once

#include "platform/Error.h"

namespace odbc {

/// A failure of the ODBC binding: a library or an entry point missing, a driver manager or
/// installer call that failed (with the diagnostic or installer messages).
class Error : public platform::Error {
public:
    using platform::Error::Error;
};

} // namespace odbc
