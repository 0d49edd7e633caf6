#include "help/ChmLib.h"

#include "platform/SharedLibrary.h"

#include <chm_lib.h>
#include <type_traits>

namespace help {

// The entry point types are spelled out in ChmLib.h so that the vendor header stays in here;
// these checks keep them equal to chmlib's own declarations.
static_assert(std::is_same_v<decltype(ChmEntries::open), decltype(&chm_open)>);
static_assert(std::is_same_v<decltype(ChmEntries::close), decltype(&chm_close)>);
static_assert(std::is_same_v<decltype(ChmEntries::resolveObject), decltype(&chm_resolve_object)>);
static_assert(std::is_same_v<decltype(ChmEntries::retrieveObject), decltype(&chm_retrieve_object)>);
static_assert(std::is_same_v<decltype(ChmEntries::enumerate), decltype(&chm_enumerate)>);

bool ChmEntries::complete() const
{
    return open && close && resolveObject && retrieveObject && enumerate;
}

ChmEntries ChmEntries::resolve(const platform::SharedLibrary& library)
{
    ChmEntries entries;
    entries.open = library.resolve<decltype(entries.open)>("chm_open");
    entries.close = library.resolve<decltype(entries.close)>("chm_close");
    entries.resolveObject = library.resolve<decltype(entries.resolveObject)>("chm_resolve_object");
    entries.retrieveObject = library.resolve<decltype(entries.retrieveObject)>("chm_retrieve_object");
    entries.enumerate = library.resolve<decltype(entries.enumerate)>("chm_enumerate");
    return entries;
}

} // namespace help
