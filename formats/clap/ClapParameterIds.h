#pragma once

#include "state/KelParameters.h"

#include <clap/id.h>

#include <cstring>

/** The ids a CLAP host stores automation and modulation under. They are
    fixed for good: a new parameter takes a new id, and an id never moves to
    another parameter, whatever order the parameter table lists them in.
*/
namespace ClapParameterIds
{
struct Entry
{
    const char* parameterId;
    clap_id clapId;
};

inline constexpr Entry table[] = {{KelParameters::frontier.id, 1}, {KelParameters::deviance.id, 2}, {KelParameters::dissolve.id, 3}};

inline clap_id forParameter (const char* parameterId)
{
    for (const auto& entry : table)
        if (std::strcmp (entry.parameterId, parameterId) == 0)
            return entry.clapId;

    return CLAP_INVALID_ID;
}
} // namespace ClapParameterIds
