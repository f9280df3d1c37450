# The anchored edits that put Murel's call sites into the framework's
# wrappers (formats/FrameworkEdits.cmake): applied exactly on a CRLF source,
# and a missing, repeated or misplaced anchor stops with the edit's name.
#
# cmake -DEDITS=<formats/FrameworkEdits.cmake> -DWORK_DIR=<dir> -P FrameworkEdits.cmake
#   (the cases run the applier in a child cmake -P of this file, -DCASE=<list>)
cmake_minimum_required (VERSION 3.22)

if (DEFINED CASE)
    include ("${EDITS}")
    murel_apply_framework_edits ("${SOURCE}" "${OUTPUT}" "${CASE}")
    return()
endif()

file (REMOVE_RECURSE "${WORK_DIR}")
file (MAKE_DIRECTORY "${WORK_DIR}")

# A framework source as the framework ships it: CRLF line ends.
string (CONCAT crlf_source
        "#include <a.h>\r\n"
        "void f()\r\n"
        "{\r\n"
        "    call (1);\r\n"
        "    call (2);\r\n"
        "    call (1);\r\n"
        "}\r\n")
file (WRITE "${WORK_DIR}/source.cpp" "${crlf_source}")
file (WRITE "${WORK_DIR}/mixed.cpp" "one\r\ntwo\nthree\r\n")

file (WRITE "${WORK_DIR}/happy.cmake" [==[
murel_edit (include AFTER [=[
#include <a.h>
]=] [=[
#include "b.h" // ;[brackets]; and \backslashes\ kept
]=])
murel_edit (before BEFORE "void f()\n" "// f\n")
murel_edit (replace REPLACE "    call (2);\n" "    call (3);\n")
murel_edit_span (span "    call (3);\n    call (1);\n" "}\n" "}\n")
]==])

string (CONCAT expected_happy
        "#include <a.h>\r\n"
        "#include \"b.h\" // ;[brackets]; and \\backslashes\\ kept\r\n"
        "// f\r\n"
        "void f()\r\n"
        "{\r\n"
        "    call (1);\r\n"
        "}\r\n")

file (WRITE "${WORK_DIR}/missing.cmake" "murel_edit (gone-site AFTER \"    call (4);\\n\" \"x\\n\")\n")
file (WRITE "${WORK_DIR}/twice.cmake" "murel_edit (ambiguous-site BEFORE \"    call (1);\\n\" \"x\\n\")\n")
# The second edit's anchor exists only in the original: edits see the text
# the ones before them left.
file (WRITE "${WORK_DIR}/shifted.cmake" "murel_edit (first REPLACE \"call (2)\" \"call (5)\")\n"
                                        "murel_edit (second-site AFTER \"call (2)\" \"x\")\n")
file (WRITE "${WORK_DIR}/backwards.cmake" "murel_edit_span (backwards-span \"}\" \"void f()\" \"\")\n")
file (WRITE "${WORK_DIR}/same-name.cmake" "murel_edit (twin BEFORE \"void f()\" \"a\")\n"
                                          "murel_edit (twin BEFORE \"}\" \"b\")\n")
file (WRITE "${WORK_DIR}/bad-mode.cmake" "murel_edit (sideways INSTEAD \"void f()\" \"a\")\n")

# case | source | expected result (0, or the error text that must appear)
set (cases
    "happy|source.cpp|0"
    "missing|source.cpp|edit 'gone-site'.*its anchor is not there"
    "twice|source.cpp|edit 'ambiguous-site'.*occurs more than once"
    "shifted|source.cpp|edit 'second-site'.*its anchor is not there"
    "backwards|source.cpp|edit 'backwards-span'.*last anchor comes before its first"
    "same-name|source.cpp|edit 'twin'.*a second edit of that name"
    "bad-mode|source.cpp|edit 'sideways'.*'INSTEAD' is not BEFORE, AFTER or REPLACE"
    "happy|mixed.cpp|mixes CRLF and LF line ends")

set (failures "")

foreach (entry IN LISTS cases)
    string (REPLACE "|" ";" fields "${entry}")
    list (GET fields 0 name)
    list (GET fields 1 source)
    list (GET fields 2 expected)
    set (output "${WORK_DIR}/${name}-${source}.out")

    execute_process (COMMAND "${CMAKE_COMMAND}" "-DEDITS=${EDITS}" "-DCASE=${WORK_DIR}/${name}.cmake"
                             "-DSOURCE=${WORK_DIR}/${source}" "-DOUTPUT=${output}" -P "${CMAKE_CURRENT_LIST_FILE}"
                     RESULT_VARIABLE result
                     OUTPUT_VARIABLE out
                     ERROR_VARIABLE out)
    # CMake wraps long messages: matched with the whitespace run together.
    string (REGEX REPLACE "[ \t\r\n]+" " " out "${out}")

    if (expected STREQUAL "0")
        if (NOT result EQUAL 0)
            list (APPEND failures "${name}: failed: ${out}")
            continue()
        endif()

        # Read as bytes: CMake's text reading would drop the CRs it must keep.
        file (READ "${output}" got HEX)
        string (HEX "${expected_happy}" want)

        if (NOT got STREQUAL want)
            file (READ "${output}" text)
            list (APPEND failures "${name}: wrote other bytes than expected:\n${text}")
        endif()
    else()
        if (result EQUAL 0)
            list (APPEND failures "${name}: applied, where it must stop")
        elseif (NOT out MATCHES "${expected}")
            list (APPEND failures "${name}: stopped without saying '${expected}': ${out}")
        endif()

        if (EXISTS "${output}")
            list (APPEND failures "${name}: wrote ${output} though it stopped")
        endif()
    endif()
endforeach()

if (failures)
    string (REPLACE ";" "\n" failures "${failures}")
    message (FATAL_ERROR "${failures}")
endif()
