# A plug-in binary's dynamic symbols: exactly its format's entry points.
#   cmake -DNM=nm -DBINARY=<file> "-DEXPECTED=a|b" -P ExportedSymbols.cmake
execute_process (COMMAND "${NM}" -D --defined-only "${BINARY}"
                 OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE code)

if (NOT code EQUAL 0)
    message (FATAL_ERROR "${NM} cannot read ${BINARY}: ${errors}")
endif()

set (exported "")
string (REPLACE "\n" ";" lines "${listing}")

foreach (line IN LISTS lines)
    # "<address> <type> <name>"; every defined dynamic symbol is an export,
    # weak ones (V, W) included.
    if (line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
        list (APPEND exported "${CMAKE_MATCH_1}")
    elseif (NOT line STREQUAL "")
        message (FATAL_ERROR "unexpected line from ${NM}: '${line}'")
    endif()
endforeach()

string (REPLACE "|" ";" expected "${EXPECTED}")
list (SORT exported)
list (SORT expected)

if (NOT exported STREQUAL expected)
    set (extra ${exported})
    list (REMOVE_ITEM extra ${expected})
    set (missing ${expected})
    list (REMOVE_ITEM missing ${exported})
    list (LENGTH extra extra_count)
    list (SUBLIST extra 0 20 extra_shown)
    message (FATAL_ERROR "${BINARY}\n  exports ${extra_count} symbols besides its entry points: ${extra_shown}\n  misses: ${missing}")
endif()

message (STATUS "${BINARY} exports only ${exported}")
