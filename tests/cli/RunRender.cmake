# Runs murel-render in a fresh folder with DISPLAY unset and checks its exit
# code, its one-line error and the files it was meant to write.
# Lists arrive joined with | so that they survive the command line.
string (REPLACE "|" ";" ARGS "${ARGS}")
string (REPLACE "|" ";" EXPECTED_FILES "${EXPECTED_FILES}")
string (REPLACE "|" ";" EXPECTED_STDOUT "${EXPECTED_STDOUT}")

include ("${CMAKE_CURRENT_LIST_DIR}/RunTool.cmake")

murel_fresh_work_dir()
unset (ENV{DISPLAY})
unset (ENV{WAYLAND_DISPLAY})

# CUT_INPUT=N: whole.wav, the demo as the tool writes it, and cut.wav, its
# first N bytes, as a copy cut short would leave them.
if (DEFINED CUT_INPUT)
    execute_process (COMMAND "${RENDER}" --quiet whole.wav WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE made)
    execute_process (COMMAND head -c "${CUT_INPUT}" whole.wav OUTPUT_FILE "${WORK_DIR}/cut.wav"
                     WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE cut)

    if (NOT made EQUAL 0 OR NOT cut EQUAL 0)
        message (FATAL_ERROR "cannot make the cut input (render: ${made}, cut: ${cut})")
    endif()
endif()

murel_run_expecting_code ("${RENDER}" ${ARGS})

if (DEFINED EXPECTED_STDERR)
    string (FIND "${err}" "murel-render: error: " prefix)
    string (FIND "${err}" "${EXPECTED_STDERR}" found)

    if (prefix EQUAL -1 OR found EQUAL -1)
        message (FATAL_ERROR "stderr lacks '${EXPECTED_STDERR}': ${err}")
    endif()
endif()

foreach (text IN LISTS EXPECTED_STDOUT)
    string (FIND "${out}" "${text}" found)

    if (found EQUAL -1)
        message (FATAL_ERROR "stdout lacks '${text}': ${out}")
    endif()
endforeach()

foreach (name IN LISTS EXPECTED_FILES)
    if (NOT EXISTS "${WORK_DIR}/${name}")
        message (FATAL_ERROR "${name} was not written\nstdout: ${out}\nstderr: ${err}")
    endif()

    file (SIZE "${WORK_DIR}/${name}" size)

    if (size EQUAL 0)
        message (FATAL_ERROR "${name} is empty")
    endif()
endforeach()

# Only the requested files: no temporaries left behind.
file (GLOB left RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
list (REMOVE_ITEM left ${EXPECTED_FILES} .config)

if (left)
    message (FATAL_ERROR "unexpected files left: ${left}")
endif()

message (STATUS "ok: exit ${code}; ${out}")
