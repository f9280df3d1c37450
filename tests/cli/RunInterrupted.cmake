# Starts a render, sends it SIGNAL (INT or TERM) as soon as its temporary
# file appears beside OUTPUT (so, part-way through), and checks that it says so, exits with 128 plus the
# signal's number, leaves no temporary file and keeps the OUTPUT that was there.
include ("${CMAKE_CURRENT_LIST_DIR}/RunTool.cmake")

murel_fresh_work_dir()
unset (ENV{DISPLAY})

# The demo, at one sample a block, takes about a second: ample time to stop it.
set (before "an earlier render that must survive")
file (WRITE "${WORK_DIR}/out.wav" "${before}")

if (SIGNAL STREQUAL "INT")
    set (EXPECTED_CODE 130)
else()
    set (EXPECTED_CODE 143)
endif()

# (No semicolons: CMake would split the text at them.) Job control on, or
# the shell would start the render with SIGINT ignored.
set (script [[
set -m
"$0" --block-size 1 --dissolve 5 --tail --plot run.png out.wav &
render=$!
for _ in $(seq 2000)
do
    [ -n "$(ls -A | grep -vx -e out.wav -e .config)" ] && break
    sleep 0.005
done
kill -"$1" "$render"
wait "$render"
]])
murel_run_expecting_code (bash -c "${script}" "${RENDER}" ${SIGNAL})

string (FIND "${err}" "murel-render: error: interrupted by SIG${SIGNAL}" found)

if (found EQUAL -1)
    message (FATAL_ERROR "stderr does not say it was interrupted: ${err}")
endif()

file (READ "${WORK_DIR}/out.wav" after)

if (NOT after STREQUAL before)
    message (FATAL_ERROR "OUTPUT was changed by the interrupted render")
endif()

file (GLOB left RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
list (REMOVE_ITEM left out.wav .config)

if (left)
    message (FATAL_ERROR "files left behind: ${left}")
endif()

message (STATUS "ok: exit ${code}; ${err}")
