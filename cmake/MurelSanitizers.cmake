# The sanitizer and fuzzing builds (scripts/sanitize.sh, scripts/fuzz.sh).
#   MUREL_SANITIZERS     address;undefined, undefined, or thread: every target
#                        this project compiles is built and linked with them
#   MUREL_BUILD_FUZZERS  adds libFuzzer's coverage to the same code (the fuzz
#                        targets link libFuzzer itself, tests/fuzz)
# Called after every target is declared, before the framework's units take
# their options (MurelFrameworkUnits.cmake), which it sets here: how much of
# the framework is instrumented, and at what optimisation, is a property of
# the build's kind, below.

# Every target declared in DIR and the folders below it.
function (murel_targets_below dir out)
    get_property (targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property (folders DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach (folder IN LISTS folders)
        murel_targets_below ("${folder}" more)
        list (APPEND targets ${more})
    endforeach()
    set (${out} ${targets} PARENT_SCOPE)
endfunction()

function (murel_apply_sanitizers)
    set (sanitizers ${MUREL_SANITIZERS})
    list (REMOVE_DUPLICATES sanitizers)
    foreach (sanitizer IN LISTS sanitizers)
        if (NOT sanitizer MATCHES "^(address|undefined|thread)$")
            message (FATAL_ERROR "MUREL_SANITIZERS: '${sanitizer}' is none of address, undefined, thread")
        endif()
    endforeach()
    if ("thread" IN_LIST sanitizers AND "address" IN_LIST sanitizers)
        message (FATAL_ERROR "MUREL_SANITIZERS: thread cannot be combined with address")
    endif()

    set (kinds ${sanitizers})
    if (MUREL_BUILD_FUZZERS)
        list (PREPEND kinds fuzzer-no-link)
    endif()
    if (NOT kinds)
        return()
    endif()
    if (MSVC)
        message (FATAL_ERROR "MUREL_SANITIZERS and MUREL_BUILD_FUZZERS are for GCC and clang")
    endif()

    list (JOIN kinds "," joined)
    set (sanitize -fsanitize=${joined})
    if ("undefined" IN_LIST sanitizers)
        # shift-base is left out: JUCE 7.0.5's FLAC reader shifts negative
        # samples left, undefined in C++17 (defined since C++20) but done the
        # same way by every compiler, and not Murel's to mend.
        list (APPEND sanitize -fno-sanitize=shift-base -fno-sanitize-recover=undefined)
        # So is clang's enum check when fuzzing murel-render's input: the
        # framework's WAV reader turns each bit of a file's channel mask into
        # its ChannelType enumeration, declared values or not, and only keeps
        # the number.
        if (MUREL_BUILD_FUZZERS)
            list (APPEND sanitize -fno-sanitize=enum)
        endif()
    endif()
    # Line tables for the reports, without the variables' debug information,
    # which costs most of the build's time (after the configuration's -g).
    set (compile ${sanitize} -fno-omit-frame-pointer $<$<CONFIG:RelWithDebInfo>:-g1>)

    murel_targets_below ("${PROJECT_SOURCE_DIR}" targets)
    foreach (target IN LISTS targets)
        get_target_property (type ${target} TYPE)
        if (type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
            target_compile_options (${target} PRIVATE ${compile})
        endif()
        if (type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
            target_link_options (${target} PRIVATE ${sanitize})
        endif()
    endforeach()

    # What of the framework is instrumented. Murel's own code always is, with
    # whatever it inlines from the framework's headers.
    set (plain)
    if (NOT "thread" IN_LIST sanitizers)
        # The drawing and windowing units neither own nor index Murel's
        # buffers or state, and Murel's editor code that calls them is
        # instrumented. Heap misuse through them is still seen (the runtime's
        # allocator and its memcpy/memset checks serve every unit), and so
        # are leaks. Everything that carries Murel's audio, parameters, state
        # and files is instrumented: core, events, data structures, audio
        # basics, processors, formats, devices, utils (the Standalone's
        # player), dsp and the plug-in client.
        list (APPEND plain juce_graphics juce_gui_basics juce_gui_extra)
    endif()
    # ThreadSanitizer takes every unit: a race can run through any of them
    # (the message queue, listener lists, the editor's timers and repaints
    # against the audio thread), and synchronisation done in an uninstrumented
    # unit is invisible, which would be reported as races.
    if (MUREL_BUILD_FUZZERS)
        # The fuzz targets take state blobs, settings files and murel-render's
        # audio input: core, events, data structures, audio basics, audio
        # formats (the readers), processors, dsp and the plug-in client carry
        # them and are instrumented, with coverage. The device and player
        # units never see those bytes; built plainly, they save most of the
        # build and cost the fuzzers nothing they steer by. (libFLAC and
        # libvorbis are the system's, uninstrumented: what they decode is
        # checked after them.)
        list (APPEND plain juce_audio_devices juce_audio_utils)
    else()
        # The framework at -O1: its GUI units alone took minutes at -O2 with
        # the sanitizers, and -O1 hides no fault from them (their checks are
        # placed before the optimiser runs, and fewer optimisations leave more
        # accesses to check, not fewer). The fuzzers keep -O2, for their
        # executions per second.
        set (murel_framework_options -O1 PARENT_SCOPE)
    endif()
    set (murel_framework_plain_modules ${plain} PARENT_SCOPE)
    set (plain_text_note)
    if (plain)
        list (JOIN plain ", " plain_text)
        set (plain_text_note "; the framework's ${plain_text} without")
    endif()
    message (STATUS "Murel: built with -fsanitize=${joined}${plain_text_note}")
endfunction()

murel_apply_sanitizers()
