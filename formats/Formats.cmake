# Where Murel meets each plug-in format (formats/README.md has the map).
#
# The framework's plug-in wrappers have faults that careless hosts and damaged
# project files reach. They are mended without touching the framework: at
# configure time the one wrapper source of a format is copied into the build
# folder with Murel's call sites put in by anchored edits
# (formats/<format>/edits.cmake, applied by FrameworkEdits.cmake), and
# compiled in place of the framework's own (the format's wrapper library is
# told to use the copy). What the call sites reach is this folder's code.
#
# Editing is used instead of intercepting the host's calls in front of the
# wrapper: the faults sit in the wrappers' private state (the VST3 scratch
# buffers sized at setupProcessing, the parser of the wrapper's own state
# trailer, the LV2 run loop and its parameter messages), which nothing
# outside the wrapper can see or reach.
#
# Each framework version has a list of its own (formats/<format>/juce-<version>.cmake,
# the edits whose anchors differ, possibly none): a version without one stops
# the configure, and so does any anchor that is missing or not unique.

include ("${CMAKE_CURRENT_LIST_DIR}/FrameworkEdits.cmake")

set (MUREL_FORMATS_DIR "${CMAKE_CURRENT_LIST_DIR}")

# murel_edit_framework_wrapper (<format> <entry> <edited>)
#   format   the wrapper library's suffix: juce_audio_plugin_client_<format>
#   entry    the wrapper library's source, relative to juce_audio_plugin_client
#   edited   the file the edits change, relative to the same folder (the
#            entry itself, or a file it includes by a relative path)
#   The edits are formats/<lower-case format>/edits.cmake and juce-<JUCE version>.cmake.
function (murel_edit_framework_wrapper format entry edited)
    set (wrapper juce_audio_plugin_client_${format})

    if (NOT TARGET ${wrapper})
        return()
    endif()

    string (TOLOWER "${format}" folder)
    set (edit_lists "${MUREL_FORMATS_DIR}/${folder}/edits.cmake")
    set (version_edits "${MUREL_FORMATS_DIR}/${folder}/juce-${JUCE_VERSION}.cmake")

    if (NOT EXISTS "${version_edits}")
        message (FATAL_ERROR "Murel: no ${format} wrapper edits for JUCE ${JUCE_VERSION} (${version_edits}); "
                             "the wrappers' known faults must be mended for each framework version")
    endif()

    list (APPEND edit_lists "${version_edits}")

    get_target_property (sources ${wrapper} INTERFACE_SOURCES)
    set (original_entry "")

    foreach (source IN LISTS sources)
        if (source MATCHES "/juce_audio_plugin_client/${entry}$")
            set (original_entry "${source}")
        endif()
    endforeach()

    if (NOT original_entry)
        message (FATAL_ERROR "Murel: ${wrapper} does not compile juce_audio_plugin_client/${entry}")
    endif()

    string (REGEX REPLACE "/${entry}$" "" client_dir "${original_entry}")
    set (copy_dir "${CMAKE_BINARY_DIR}/framework-edits/${format}/juce_audio_plugin_client")

    # Written only when it differs, so an unchanged edit rebuilds nothing.
    get_filename_component (edited_dir "${copy_dir}/${edited}" DIRECTORY)
    file (MAKE_DIRECTORY "${edited_dir}")
    murel_apply_framework_edits ("${client_dir}/${edited}" "${copy_dir}/${edited}" ${edit_lists})

    # The entry includes the edited file by a relative path when they differ:
    # an unchanged copy of it beside the edited copy finds that.
    if (NOT entry STREQUAL edited)
        configure_file ("${original_entry}" "${copy_dir}/${entry}" COPYONLY)
    endif()

    set_property (DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                  ${edit_lists} "${MUREL_FORMATS_DIR}/FrameworkEdits.cmake" "${client_dir}/${edited}")

    list (REMOVE_ITEM sources "${original_entry}")
    list (APPEND sources "${copy_dir}/${entry}")
    set_property (TARGET ${wrapper} PROPERTY INTERFACE_SOURCES "${sources}")

    # The edited file's own relative includes ("../utility/...") resolve
    # against its original folder; Murel's call sites reach this folder.
    get_filename_component (original_dir "${client_dir}/${edited}" DIRECTORY)
    target_include_directories (${wrapper} INTERFACE "${original_dir}" "${MUREL_FORMATS_DIR}")

    list (LENGTH edit_lists count)
    message (STATUS "Murel: ${format} wrapper built from a copy edited by ${count} edit list(s)")
endfunction()

include ("${CMAKE_CURRENT_LIST_DIR}/vst3/Vst3.cmake")
include ("${CMAKE_CURRENT_LIST_DIR}/lv2/Lv2.cmake")
# The LV2 bundle's description step comes later, once the plug-in's targets
# exist (lv2/Lv2Description.cmake).
