# The artwork and typeface the editor draws, compiled into the binary so that
# nothing is read from disk at run time. The SVGs are produced by
# tools/artwork/generate.sh.
set (MUREL_RESOURCE_FILES
    resources/SpaceGrotesk.ttf
    resources/murel-bg-black-back.svg
    resources/murel-bg-black.svg
    resources/murel-bg-white-back.svg
    resources/murel-bg-white.svg
    resources/murel-buymeacoffeen.svg
    resources/murel-ico-dark.svg
    resources/murel-ico-hamb.svg
    resources/murel-ico-light.svg
    resources/murel-ico-x.svg
    resources/murel-ico-tarvo.svg)

list (TRANSFORM MUREL_RESOURCE_FILES PREPEND "${PROJECT_SOURCE_DIR}/")

# The framework rewrites its list of the data's files at every configure, and
# the data is made again from the list's time: every unit that includes it is
# compiled again and every program linked again, minutes of work for nothing
# changed. Where the host has touch, the list gets its old time back when it
# names the same files and none of them has changed since.
set (murel_binary_data_list "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_MurelBinaryData/JuceLibraryCode/input_file_list")
set (murel_binary_data_time "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/murel-binary-data-list-time")
set (murel_kept_files "")
file (REMOVE "${murel_binary_data_time}")
if (CMAKE_HOST_UNIX AND EXISTS "${murel_binary_data_list}")
    file (READ "${murel_binary_data_list}" murel_kept_files)
    execute_process (COMMAND touch -r "${murel_binary_data_list}" "${murel_binary_data_time}")
endif()

juce_add_binary_data (MurelBinaryData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${MUREL_RESOURCE_FILES})

if (EXISTS "${murel_binary_data_time}")
    file (READ "${murel_binary_data_list}" murel_listed_files)
    string (COMPARE EQUAL "${murel_kept_files}" "${murel_listed_files}" murel_binary_data_unchanged)
    foreach (resource IN LISTS MUREL_RESOURCE_FILES)
        if ("${resource}" IS_NEWER_THAN "${murel_binary_data_time}")
            set (murel_binary_data_unchanged FALSE)
        endif()
    endforeach()
    if (murel_binary_data_unchanged)
        execute_process (COMMAND touch -r "${murel_binary_data_time}" "${murel_binary_data_list}")
    endif()
endif()

set_target_properties (MurelBinaryData PROPERTIES POSITION_INDEPENDENT_CODE ON)
