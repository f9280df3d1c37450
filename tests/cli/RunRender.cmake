# Runs murel-render in a fresh folder with DISPLAY unset and checks its exit
# code, its one-line error and the files it was meant to write (and, where
# asked, what one of them holds).
# Lists arrive joined with | so that they survive the command line.
string (REPLACE "|" ";" ARGS "${ARGS}")
string (REPLACE "|" ";" EXPECTED_FILES "${EXPECTED_FILES}")
string (REPLACE "|" ";" EXPECTED_STDOUT "${EXPECTED_STDOUT}")

include ("${CMAKE_CURRENT_LIST_DIR}/RunTool.cmake")

murel_fresh_work_dir()

# SETTINGS: the settings file's XML, where the settings page saves it.
if (DEFINED SETTINGS)
    file (WRITE "${WORK_DIR}/Tarvo/Murel/Murel.settings" "${SETTINGS}")
endif()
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

# EXPECTED_IN_FILE: "<file>|<text>", the text among the file's readable strings
# (a state's XML inside its binary envelope).
if (DEFINED EXPECTED_IN_FILE)
    string (REPLACE "|" ";" EXPECTED_IN_FILE "${EXPECTED_IN_FILE}")
    list (GET EXPECTED_IN_FILE 0 name)
    list (GET EXPECTED_IN_FILE 1 text)
    file (STRINGS "${WORK_DIR}/${name}" strings)
    string (FIND "${strings}" "${text}" found)

    if (found EQUAL -1)
        message (FATAL_ERROR "${name} lacks '${text}': ${strings}")
    endif()
endif()

# Only the requested files: no temporaries left behind.
file (GLOB left RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
list (REMOVE_ITEM left ${EXPECTED_FILES} .config)
if (DEFINED SETTINGS)
    list (REMOVE_ITEM left Tarvo)
endif()

if (left)
    message (FATAL_ERROR "unexpected files left: ${left}")
endif()

message (STATUS "ok: exit ${code}; ${out}")
