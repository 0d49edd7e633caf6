#include "db/ClientLibrary.h"

#include "platform/SharedLibrary.h"

#include <map>
#include <memory>
#include <mutex>

namespace db {

ClientLibrary ClientLibrary::load(const ClientLibraryInfo& info, const std::string& fileName)
{
    static std::mutex mutex;
    // Never freed, not even at exit: a connect that the user stopped may still run in its
    // client on a thread of its own when the program ends.
    static auto& loaded = *new std::map<std::string, std::unique_ptr<platform::SharedLibrary>>;

    const std::string file = fileName.empty() ? info.defaultFile : fileName;
    std::lock_guard lock(mutex);
    auto& library = loaded[file];
    if (!library)
        library = std::make_unique<platform::SharedLibrary>(file);
    if (!library->load()) {
        std::string message = std::string("Cannot load the ") + info.what + " " + file
            + " (install the Debian package " + info.debianPackage + ")";
        if (!library->errorText().empty())
            message += ": " + library->errorText();
        throw Error(message);
    }
    return ClientLibrary(library.get(), file);
}

void* ClientLibrary::findSymbol(const char* name) const
{
    return library_->symbol(name);
}

void* ClientLibrary::symbol(const char* name) const
{
    void* address = library_->symbol(name);
    if (!address)
        throw Error("The client library " + fileName_ + " has no function " + name
            + " (it is too old or not the expected library)");
    return address;
}

} // namespace db
