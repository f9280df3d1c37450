# Runs murel-snapshot in a fresh folder and checks its exit code and, when it
# succeeds, the pictures it was meant to write (NAMES, separated by '|'; the
# four pictures at rest unless given). OPTION is put before the folder.
# BLOCKER names a plain file put where a folder would have to be created, so
# that writing must fail.
include ("${CMAKE_CURRENT_LIST_DIR}/RunTool.cmake")

murel_fresh_work_dir()

if (DEFINED BLOCKER)
    file (WRITE "${WORK_DIR}/${BLOCKER}" "not a folder")
endif()

set (args)
if (DEFINED OPTION)
    list (APPEND args "${OPTION}")
endif()

if (DEFINED OUT_DIR)
    list (APPEND args "${OUT_DIR}")
endif()

murel_run_expecting_code ("${SNAPSHOT}" ${args})

if (NOT code EQUAL 0)
    string (FIND "${err}" "murel-snapshot: " prefix)

    if (prefix EQUAL -1)
        message (FATAL_ERROR "no error message on stderr: ${err}")
    endif()

    return()
endif()

if (NOT DEFINED NAMES)
    set (NAMES "editor-light-motor|editor-dark-motor|editor-light-settings|editor-dark-settings")
endif()

string (REPLACE "|" ";" names "${NAMES}")

foreach (name ${names})
    set (picture "${WORK_DIR}/${OUT_DIR}/${name}.png")

    if (NOT EXISTS "${picture}")
        message (FATAL_ERROR "${name}.png was not written\nstdout: ${out}\nstderr: ${err}")
    endif()

    # A PNG's signature, then the IHDR chunk with a width of 300 and a height of 900.
    file (READ "${picture}" header LIMIT 24 HEX)

    if (NOT header STREQUAL "89504e470d0a1a0a0000000d494844520000012c00000384")
        message (FATAL_ERROR "${name}.png is not a 300 x 900 PNG: ${header}")
    endif()
endforeach()

message (STATUS "ok: ${out}")
