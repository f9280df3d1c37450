#pragma once

// Opens a plug-in's binary as a host does on its system: dlopen, or
// LoadLibraryW on Windows. Modules stay open for the process's life, as a
// host that scanned them keeps them.
#include <algorithm>
#include <string>

#ifdef _WIN32
    #ifndef NOMINMAX
        #define NOMINMAX
    #endif
    #ifndef WIN32_LEAN_AND_MEAN
        #define WIN32_LEAN_AND_MEAN
    #endif
    #include <windows.h>
#else
    #include <dlfcn.h>
#endif

namespace RawModule
{
/** The module at this UTF-8 path, or null with the system's reason in `error`. */
inline void* open (const std::string& path, std::string& error)
{
#ifdef _WIN32
    const auto length = MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide ((size_t) std::max (length, 1), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
    auto* module = LoadLibraryW (wide.c_str());
    if (module == nullptr)
        error = "Windows error " + std::to_string (GetLastError());
    return reinterpret_cast<void*> (module);
#else
    auto* module = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        error = dlerror();
    return module;
#endif
}

/** The module's exported symbol of this name, or null. */
inline void* symbol (void* module, const char* name)
{
#ifdef _WIN32
    return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (module), name));
#else
    return dlsym (module, name);
#endif
}
} // namespace RawModule
