# What every command-line test does: start from an empty WORK_DIR that is also
# HOME, run the program there, and fail unless it exits with EXPECTED_CODE.

macro (murel_fresh_work_dir)
    file (REMOVE_RECURSE "${WORK_DIR}")
    file (MAKE_DIRECTORY "${WORK_DIR}")
    set (ENV{HOME} "${WORK_DIR}")
endmacro()

# Runs the command in ARGN; leaves its exit code, stdout and stderr in code, out and err.
macro (murel_run_expecting_code)
    execute_process (COMMAND ${ARGN}
                     WORKING_DIRECTORY "${WORK_DIR}"
                     RESULT_VARIABLE code
                     OUTPUT_VARIABLE out
                     ERROR_VARIABLE err)

    if (NOT "${code}" STREQUAL "${EXPECTED_CODE}")
        message (FATAL_ERROR "exit code ${code}, expected ${EXPECTED_CODE}\nstdout: ${out}\nstderr: ${err}")
    endif()
endmacro()
