# Mends faults in the framework's plug-in wrappers that Murel's binaries
# compile, without touching the framework itself: at configure time the one
# wrapper source of a format is copied into the build folder, patched there
# with framework-patches/<JUCE version>/<patch>, and compiled in place of the
# framework's own (the format's wrapper library is told to use the copy).
#
# Patching is used instead of intercepting the host's calls in front of the
# wrapper: the faults sit in the wrappers' private state (the VST3 scratch
# buffers sized at setupProcessing, the parser of the wrapper's own state
# trailer, the LV2 run loop and its parameter messages), which nothing outside
# the wrapper can see or reach, so an interceptor would have to duplicate the
# wrapper's bookkeeping to guard it. What the patches change and why is
# written beside every changed line; docs/reliability.md has the list.
#
# A patch that does not apply exactly (no fuzz, no offset guessing) stops the
# configure: another framework version needs patches of its own.

find_program (MUREL_PATCH patch)

if (NOT MUREL_PATCH)
    message (FATAL_ERROR "Murel: Debian's 'patch' is needed to mend the framework's plug-in wrappers (apt-get install patch)")
endif()

set (murel_framework_patches "${CMAKE_CURRENT_LIST_DIR}/framework-patches/${JUCE_VERSION}")

if (NOT IS_DIRECTORY "${murel_framework_patches}")
    message (FATAL_ERROR "Murel: no wrapper patches for JUCE ${JUCE_VERSION} in ${murel_framework_patches}; "
                         "the wrappers' known faults must be mended for each framework version")
endif()

# murel_patch_framework_wrapper (<format> <entry> <patched> <patch>)
#   format   the wrapper library's suffix: juce_audio_plugin_client_<format>
#   entry    the wrapper library's source, relative to juce_audio_plugin_client
#   patched  the file the patch changes, relative to the same folder (the
#            entry itself, or a file it includes by a relative path)
#   patch    the patch file in framework-patches/<JUCE version>
function (murel_patch_framework_wrapper format entry patched patch)
    set (wrapper juce_audio_plugin_client_${format})

    if (NOT TARGET ${wrapper})
        return()
    endif()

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
    set (patch_file "${murel_framework_patches}/${patch}")
    set (staging "${CMAKE_BINARY_DIR}/framework-patches/staging/${format}")
    set (copy_dir "${CMAKE_BINARY_DIR}/framework-patches/${format}/juce_audio_plugin_client")

    # Patched in a fresh staging copy every configure, then moved into place
    # only when it differs, so an unchanged patch rebuilds nothing.
    file (REMOVE_RECURSE "${staging}")
    get_filename_component (patched_dir "${staging}/${patched}" DIRECTORY)
    file (MAKE_DIRECTORY "${patched_dir}")
    file (COPY_FILE "${client_dir}/${patched}" "${staging}/${patched}")

    execute_process (COMMAND "${MUREL_PATCH}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                             --reject-file=- -p1 -d "${staging}" -i "${patch_file}"
                     RESULT_VARIABLE result
                     OUTPUT_VARIABLE output
                     ERROR_VARIABLE output)

    if (NOT result EQUAL 0)
        message (FATAL_ERROR "Murel: ${patch} does not apply to JUCE ${JUCE_VERSION}'s "
                             "juce_audio_plugin_client/${patched}:\n${output}")
    endif()

    configure_file ("${staging}/${patched}" "${copy_dir}/${patched}" COPYONLY)

    # The entry includes the patched file by a relative path when they differ:
    # an unchanged copy of it beside the patched copy finds that.
    if (NOT entry STREQUAL patched)
        configure_file ("${original_entry}" "${copy_dir}/${entry}" COPYONLY)
    endif()

    set_property (DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                  "${patch_file}" "${client_dir}/${patched}")

    list (REMOVE_ITEM sources "${original_entry}")
    list (APPEND sources "${copy_dir}/${entry}")
    set_property (TARGET ${wrapper} PROPERTY INTERFACE_SOURCES "${sources}")

    # The patched file's own relative includes ("../utility/...") resolve
    # against its original folder.
    get_filename_component (original_dir "${client_dir}/${patched}" DIRECTORY)
    target_include_directories (${wrapper} INTERFACE "${original_dir}")

    message (STATUS "Murel: ${format} wrapper built from a copy patched with ${patch}")
endfunction()

if (JUCE_VERSION VERSION_LESS 8)
    murel_patch_framework_wrapper (VST3 juce_audio_plugin_client_VST3.cpp VST3/juce_VST3_Wrapper.cpp vst3-wrapper.patch)
    murel_patch_framework_wrapper (LV2 juce_audio_plugin_client_LV2.cpp LV2/juce_LV2_Client.cpp lv2-client.patch)
else()
    murel_patch_framework_wrapper (VST3 juce_audio_plugin_client_VST3.cpp juce_audio_plugin_client_VST3.cpp vst3-wrapper.patch)
    murel_patch_framework_wrapper (LV2 juce_audio_plugin_client_LV2.cpp juce_audio_plugin_client_LV2.cpp lv2-client.patch)
endif()
