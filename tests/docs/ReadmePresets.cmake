# The README's preset table is written for readers; the presets themselves
# come from resources/presets.csv. Every row of the table must say what the
# CSV says, and name every preset, so the page never drifts from the product.
#
# Usage: cmake -DCSV=presets.csv -DREADME=README.md -P ReadmePresets.cmake

file (STRINGS "${CSV}" rows)
file (READ "${README}" readme)
list (POP_FRONT rows) # the header

set (missing "")
foreach (row IN LISTS rows)
    if (row STREQUAL "")
        continue()
    endif()
    # Descriptions may hold commas: only the first five fields are split off.
    string (REGEX MATCH "^([^,]*),([^,]*),([^,]*),([^,]*),([^,]*),(.*)$" fields "${row}")
    set (expected "| ${CMAKE_MATCH_1} | ${CMAKE_MATCH_2} dB | ${CMAKE_MATCH_3} | ${CMAKE_MATCH_4} s | ${CMAKE_MATCH_5} | ${CMAKE_MATCH_6} |")
    string (FIND "${readme}" "${expected}" at)
    if (at EQUAL -1)
        string (APPEND missing "\n  ${expected}")
    endif()
endforeach()

if (NOT missing STREQUAL "")
    message (FATAL_ERROR "README.md's preset table lacks these rows as resources/presets.csv has them:${missing}")
endif()
