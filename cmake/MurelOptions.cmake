# What to build, and the product's identity that the formats, the tools and
# the scripts all read from here.

option (MUREL_BUILD_TESTS "Build the unit, command-line and hosted tests" ON)
option (MUREL_BUILD_BENCHMARKS "Build the benchmarks" ON)
option (MUREL_BUILD_TOOLS "Build the command-line tools (murel-render, murel-snapshot)" ON)
option (MUREL_BUILD_FUZZERS "Build the libFuzzer targets (clang only; see scripts/fuzz.sh)" OFF)
set (MUREL_SANITIZERS "" CACHE STRING "Sanitizers for every target: address;undefined, undefined or thread (see scripts/sanitize.sh)")
option (MUREL_LINK_TIME_OPTIMISATION "Link the formats and the benchmarks with link-time optimisation (Release)" ON)

# By default the build uses the system's JUCE package (Debian ships 7.0.5).
# Point MUREL_JUCE_SOURCE_DIR at a JUCE 8 checkout to build against that instead.
set (MUREL_JUCE_SOURCE_DIR "" CACHE PATH "Optional JUCE source tree (e.g. JUCE 8) to use instead of the installed package")

# The maker, as hosts show it and as the folders named after it (VST3 presets,
# the package's vendor) spell it.
set (MUREL_COMPANY_NAME "Tarvo")
set (MUREL_MAKER_URL "https://tarvo.audio" CACHE STRING "Web address opened by the maker button")
set (MUREL_LV2_URI "https://tarvo.audio/plugins/murel" CACHE STRING "LV2 plug-in URI")
# What LV2 hosts show of the plug-in: where it is filed, its licence (as in
# LICENSE) and one line about it.
set (MUREL_LV2_CLASS "http://lv2plug.in/ns/lv2core#LowpassPlugin")
set (MUREL_LICENSE_URI "http://spdx.org/licenses/GPL-3.0-or-later")
set (MUREL_DESCRIPTION "Low-pass gate: each input channel's level opens its own low-pass filter")
set (MUREL_MANUFACTURER_CODE Trvo)
set (MUREL_PLUGIN_CODE Mrl1)

if (MUREL_BUILD_FUZZERS AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message (FATAL_ERROR "MUREL_BUILD_FUZZERS needs clang (libFuzzer); scripts/fuzz.sh builds them")
endif()
