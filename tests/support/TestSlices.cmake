# Gives each GoogleTest test the labels of its slice (ctest -L dsp) and the
# locks of what it shares with other tests, so that the rest run side by side
# (ctest -j). The slice is the folder of tests/ the test's source file sits in
# (dsp/GateTests.cpp: dsp; formats/hosted/...: formats; a file at the top:
# processor); a test of a built VST3 or LV2 (its parameter, or its program's
# own labels) gets vst3 or lv2 too. The file is what the built program says
# it is, so a test is never left out of its slice by a name kept in a list.
#
# One file, three uses:
#   include()d by CMake: murel_discover_tests (TARGET [TEST_PREFIX P] [LABELS "A;B"] [gtest_discover_tests args])
#   run after each build with -DPROGRAM= -DLIST_JSON= -DOUT=: the table of each test's file
#   include()d by ctest with MUREL_TEST_TARGET set: the tests' properties

if (DEFINED LIST_JSON)
    # A name in the folder, not a path: a program under an emulator (Wine)
    # reads an absolute path as its own system's.
    get_filename_component (list_dir "${LIST_JSON}" DIRECTORY)
    get_filename_component (list_name "${LIST_JSON}" NAME)
    execute_process (COMMAND ${EMULATOR} "${PROGRAM}" --gtest_list_tests "--gtest_output=json:${list_name}"
                     WORKING_DIRECTORY "${list_dir}" RESULT_VARIABLE status OUTPUT_QUIET)

    if (NOT status EQUAL 0)
        message (FATAL_ERROR "${PROGRAM} could not list its tests (${status})")
    endif()

    file (READ "${LIST_JSON}" json)
    string (JSON suite_count LENGTH "${json}" testsuites)
    set (table "")

    if (suite_count GREATER 0)
        math (EXPR last_suite "${suite_count} - 1")

        foreach (s RANGE ${last_suite})
            string (JSON suite GET "${json}" testsuites ${s} name)
            string (JSON test_count LENGTH "${json}" testsuites ${s} testsuite)
            math (EXPR last_test "${test_count} - 1")

            foreach (t RANGE ${last_test})
                string (JSON name GET "${json}" testsuites ${s} testsuite ${t} name)
                string (JSON file GET "${json}" testsuites ${s} testsuite ${t} file)
                string (REPLACE "\\" "/" file "${file}")
                string (REGEX REPLACE "^.*/tests/" "" file "${file}")
                # ctest may name a parameterised test by its value, not its index.
                string (REGEX REPLACE "/[^/]*$" "" name "${name}")
                string (APPEND table "set (\"murel_test_file_${suite}.${name}\" \"${file}\")\n")
            endforeach()
        endforeach()
    endif()

    file (WRITE "${OUT}" "${table}")
    return()
endif()

if (DEFINED MUREL_TEST_TARGET)
    if (EXISTS "${MUREL_TEST_FILES}")
        include ("${MUREL_TEST_FILES}")
    endif()

    string (LENGTH "${MUREL_TEST_PREFIX}" prefix_length)

    foreach (test IN LISTS ${MUREL_TEST_TARGET}_TESTS)
        # ctest's name is the prefix, Suite.Name and, for a parameterised
        # test, a comment with the value it was given.
        string (REGEX REPLACE "  # .*$" "" key "${test}")
        string (SUBSTRING "${key}" ${prefix_length} -1 key)
        set (file "${murel_test_file_${key}}")

        if (NOT file AND key MATCHES "^(.+)/[^/]*$")
            set (file "${murel_test_file_${CMAKE_MATCH_1}}")
        endif()
        set (labels ${MUREL_TEST_LABELS})

        if (file MATCHES "^([^/]+)/")
            list (APPEND labels "${CMAKE_MATCH_1}")
        elseif (file)
            list (APPEND labels processor)
        endif()

        if (key MATCHES "/VST3$")
            list (APPEND labels vst3)
        elseif (key MATCHES "/LV2$")
            list (APPEND labels lv2)
        endif()

        list (REMOVE_DUPLICATES labels)
        set_tests_properties ("${test}" PROPERTIES LABELS "${labels}")

        # (ctest reads this with the old policies: no IN_LIST.)
        list (FIND MUREL_DISPLAY_TEST_FILES "${file}" display_index)

        if (file AND NOT display_index EQUAL -1)
            set_tests_properties ("${test}" PROPERTIES RESOURCE_LOCK display)
        endif()
    endforeach()

    unset (MUREL_TEST_TARGET)
    return()
endif()

set (MUREL_TEST_SLICES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# gtest_discover_tests, and after each build the list of where each test is
# defined, which ctest reads after the tests to set their properties.
function (murel_discover_tests target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "TEST_PREFIX;LABELS" "")
    gtest_discover_tests (${target} TEST_PREFIX "${arg_TEST_PREFIX}" TEST_LIST ${target}_TESTS ${arg_UNPARSED_ARGUMENTS})

    set (list_json "${CMAKE_CURRENT_BINARY_DIR}/${target}-tests.json")
    set (files "${CMAKE_CURRENT_BINARY_DIR}/${target}-test-files.cmake")
    add_custom_command (TARGET ${target} POST_BUILD
                        COMMAND "${CMAKE_COMMAND}" "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                                "-DPROGRAM=$<TARGET_FILE:${target}>" "-DLIST_JSON=${list_json}" "-DOUT=${files}"
                                -P "${MUREL_TEST_SLICES_SCRIPT}"
                        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
                        VERBATIM)

    set (include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}-test-slices.cmake")
    file (WRITE "${include_file}"
          "set (MUREL_TEST_TARGET [==[${target}]==])\n"
          "set (MUREL_TEST_PREFIX [==[${arg_TEST_PREFIX}]==])\n"
          "set (MUREL_TEST_LABELS [==[${arg_LABELS}]==])\n"
          "set (MUREL_TEST_FILES [==[${files}]==])\n"
          "set (MUREL_DISPLAY_TEST_FILES [==[${MUREL_DISPLAY_TEST_FILES}]==])\n"
          "include ([==[${MUREL_TEST_SLICES_SCRIPT}]==])\n")
    set_property (DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
