// The CLAP module's one export: its entry, and the factory of its one plug-in.
#include "MurelClapPlugin.h"

#include <cstring>

namespace
{
const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
{
    if (host == nullptr || pluginId == nullptr || std::strcmp (pluginId, MurelClapPlugin::descriptor.id) != 0
        || ! clap_version_is_compatible (host->clap_version))
        return nullptr;

    try
    {
        return (new MurelClapPlugin (host))->clapPlugin();
    }
    catch (...)
    {
        return nullptr;
    }
}

const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) { return 1u; },
    [] (const clap_plugin_factory_t*, uint32_t index) { return index == 0 ? &MurelClapPlugin::descriptor : nullptr; },
    createPlugin,
};
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* factoryId) -> const void*
    { return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; },
};
