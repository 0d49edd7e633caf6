// The help control on Linux: chmlib, loaded at run time, with our own viewer window.

#include "help/HtmlHelpControl.h"

#include "help/ChmHelpControl.h"
#include "help/ChmLib.h"
#include "platform/SharedLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <memory>

namespace help {

namespace {

std::string& chmLibraryName()
{
    static std::string name = ChmLibraryName;
    return name;
}

std::unique_ptr<ChmHelpControl>& viewerControl()
{
    static std::unique_ptr<ChmHelpControl> control;
    return control;
}

platform::Dialogs* linkDialogs = nullptr;

// The entry point carries no object of its own, so it forwards to the one in viewerControl and
// ignores the window. Without a viewer the call does nothing.
void callViewer(void*, const char* file, unsigned command, std::uintptr_t data)
{
    if (viewerControl())
        viewerControl()->command(file, command, data);
}

} // namespace

void SetChmLibraryName(std::string name)
{
    chmLibraryName() = std::move(name);
}

namespace control {

std::string LocateControl()
{
    const std::string& name = chmLibraryName();
    // A name with a slash is already a path and is returned untested; FindHtmlHelpControl checks
    // that the file exists.
    if (name.find('/') != std::string::npos)
        return name;
    // Ask the system's loader, which knows its own search order (cache, folders, run paths).
    void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return {};
    std::string path;
    link_map* map = nullptr;
    // The path is copied out before dlclose, because the link map belongs to the loader and may
    // vanish with the handle.
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
        path = map->l_name;
    dlclose(handle);
    return path;
}

ControlBinding BindControl(const platform::SharedLibrary& library)
{
    if (!library.isLoaded())
        return {};
    const ChmEntries entries = ChmEntries::resolve(library);
    if (!entries.complete())
        return {};
    viewerControl() = std::make_unique<ChmHelpControl>(entries);
    // SetControlDialogs may have run before the control was loaded, so the remembered pointer is
    // handed over here.
    viewerControl()->setDialogs(linkDialogs);
    return { true, &callViewer };
}

void ReleaseControl()
{
    // The viewer holds entries resolved from the library, so it must be destroyed before the
    // library is unloaded.
    viewerControl().reset();
}

void SetControlDialogs(platform::Dialogs* dialogs)
{
    linkDialogs = dialogs;
    if (viewerControl())
        viewerControl()->setDialogs(dialogs);
}

} // namespace control
} // namespace help
