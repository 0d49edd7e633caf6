#include "settings/SettingsModule.h"

namespace settings {

SettingsModule::SettingsModule(std::unique_ptr<KeyValueStore> store)
    : store_(std::move(store))
    , global_(std::make_unique<TGlobal>(*store_))
{
    detail::setGlobalSettings(global_.get());
    global_->Load();
}

SettingsModule::~SettingsModule()
{
    try {
        finish();
    } catch (const Error&) {
        // Nobody is left to tell; finish() is the way to see this failure.
    }
}

void SettingsModule::finish()
{
    if (!global_)
        return;
    const std::unique_ptr<TGlobal> global = std::move(global_);
    detail::setGlobalSettings(nullptr);
    global->Save();
}

} // namespace settings
