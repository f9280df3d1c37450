#pragma once

// Compiled into the framework's plug-in wrappers (formats/*/edits.cmake call it).

/** Runs a call a host made and answers failure instead of an exception: an
    exception that leaves a plug-in's entry point ends the host, and the
    framework's wrappers catch none (a damaged state's allocation failure was
    one).
*/
namespace KelHostCall
{
template <typename Result, typename Call>
Result guarded (Result onFailure, Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (...)
    {
        return onFailure;
    }
}
} // namespace KelHostCall
