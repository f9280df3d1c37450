#pragma once

#include <clap/stream.h>

#include <cstdint>
#include <vector>

/** Moves a state blob through a host's CLAP stream. A host may read or write
    fewer bytes than asked at each call, so both directions loop until the
    whole blob is through; a call that fails, or a write that moves nothing,
    ends it as a failure.
*/
namespace ClapStateStream
{
/** Far above any blob this plug-in writes (a few hundred bytes); a stream
    that goes on past it is not one of its states.
*/
inline constexpr std::uint64_t maxStateBytes = 1u << 20;

inline bool writeAll (const clap_ostream_t& stream, const void* data, std::uint64_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    std::uint64_t written = 0;

    while (written < size)
    {
        const auto result = stream.write (&stream, bytes + written, size - written);

        if (result <= 0 || static_cast<std::uint64_t> (result) > size - written)
            return false;

        written += static_cast<std::uint64_t> (result);
    }

    return true;
}

/** Everything up to the stream's end (a read of 0), or false for a failed
    read or a stream longer than any state.
*/
inline bool readAll (const clap_istream_t& stream, std::vector<char>& destination)
{
    destination.clear();
    char chunk[4096];

    for (;;)
    {
        const auto result = stream.read (&stream, chunk, sizeof (chunk));

        if (result == 0)
            return true;

        if (result < 0 || static_cast<std::uint64_t> (result) > sizeof (chunk)
            || destination.size() + static_cast<std::uint64_t> (result) > maxStateBytes)
            return false;

        destination.insert (destination.end(), chunk, chunk + result);
    }
}
} // namespace ClapStateStream
