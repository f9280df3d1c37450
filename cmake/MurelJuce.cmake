# Finds the framework, and defines murel_use_juce_config (<target> <PUBLIC|PRIVATE>),
# which gives a target the framework configuration that every part of this
# project shares: the plug-in's shared code, and the hosted tests' own host.

if (MUREL_JUCE_SOURCE_DIR)
    add_subdirectory ("${MUREL_JUCE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
    get_directory_property (JUCE_VERSION DIRECTORY "${MUREL_JUCE_SOURCE_DIR}" DEFINITION JUCE_VERSION)
elseif (CMAKE_CROSSCOMPILING)
    # The installed framework is the build machine's (its juceaide runs here);
    # the sources it builds from are the same for every target.
    file (GLOB murel_juce_configs /usr/lib/*-linux-gnu/cmake/JUCE-*)
    find_package (JUCE CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH HINTS ${murel_juce_configs})
else()
    find_package (JUCE CONFIG REQUIRED)
endif()

message (STATUS "Murel: building against JUCE ${JUCE_VERSION}")

# The framework's modules that this project compiles.
set (MUREL_FRAMEWORK_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
                             juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils
                             juce_audio_plugin_client juce_dsp)

# The framework's headers (and the SDKs and libraries inside its modules) are
# included as system headers: their warnings are not Murel's to mend, and by
# the dozen they would hide a warning in Murel's own code.
foreach (module IN LISTS MUREL_FRAMEWORK_MODULES ITEMS juce_vst3_headers juce_lilv_headers juce_ara_headers)
    if (TARGET ${module})
        get_target_property (murel_module_includes ${module} INTERFACE_INCLUDE_DIRECTORIES)
        if (murel_module_includes)
            set_property (TARGET ${module} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${murel_module_includes})
        endif()
    endif()
endforeach()

find_package (PkgConfig REQUIRED)

if (WIN32)
    # Built for MinGW from Debian's sources by scripts/windows/deps.sh.
    set (MUREL_WINDOWS_DEPS_DIR "" CACHE PATH "Static zlib, libpng, libjpeg and expat built for Windows")
    list (APPEND CMAKE_FIND_ROOT_PATH "${MUREL_WINDOWS_DEPS_DIR}")
    set (EXPAT_USE_STATIC_LIBS ON)
    find_package (ZLIB REQUIRED)
    find_package (PNG REQUIRED)
    find_package (JPEG REQUIRED)
    add_library (MurelSystemCodecs INTERFACE)
    target_link_libraries (MurelSystemCodecs INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
    # Debian's framework asks for zlib by its bare name ("-lz").
    link_directories ("${MUREL_WINDOWS_DEPS_DIR}/lib")
elseif (NOT APPLE)
    # The system package has no bundled codec sources: use the system libraries.
    pkg_check_modules (MUREL_SYSTEM_CODECS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
    add_library (MurelSystemCodecs INTERFACE)
    target_link_libraries (MurelSystemCodecs INTERFACE PkgConfig::MUREL_SYSTEM_CODECS)
endif()

# FLAC and Ogg Vorbis come from the system libraries too, on both frameworks:
# Debian's JUCE has no codec sources and JUCE 8's bundled copies would only
# duplicate what Debian maintains. Without them murel-render reads and writes
# WAV and AIFF only.
# pkg-config would offer the build machine's libraries to a cross build.
if (NOT CMAKE_CROSSCOMPILING)
    pkg_check_modules (MUREL_AUDIO_CODECS IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
endif()

if (MUREL_AUDIO_CODECS_FOUND)
    set (MUREL_HAS_AUDIO_CODECS 1)
    message (STATUS "Murel: FLAC and Ogg Vorbis from the system libraries")
elseif (CMAKE_CROSSCOMPILING)
    set (MUREL_HAS_AUDIO_CODECS 0)
    message (STATUS "Murel: FLAC and Ogg Vorbis are off when building for another system")
else()
    set (MUREL_HAS_AUDIO_CODECS 0)
    message (STATUS "Murel: no libFLAC/libvorbis found: FLAC and Ogg Vorbis are off")
endif()

# The Standalone offers JACK on Linux besides ALSA. The framework loads libjack
# itself with dlopen() when it scans for devices, so the build needs only the
# header and the binaries run where JACK is absent (the package recommends it).
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_path (MUREL_JACK_INCLUDE_DIR jack/jack.h)
    if (NOT MUREL_JACK_INCLUDE_DIR)
        message (FATAL_ERROR "Murel: no jack/jack.h: install libjack-jackd2-dev (scripts/install-deps.sh)")
    endif()
    set (MUREL_HAS_JACK 1)
else()
    set (MUREL_HAS_JACK 0)
endif()

function (murel_use_juce_config target visibility)
    target_compile_definitions (${target}
        ${visibility}
            # JUCE 8 has no splash screen and warns about the flag.
            $<$<VERSION_LESS:${JUCE_VERSION},8>:JUCE_DISPLAY_SPLASH_SCREEN=0>
            JUCE_REPORT_APP_USAGE=0
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            # Lets the tests pump the message loop through the public
            # MessageManager::runDispatchLoopUntil. The plug-in itself never runs a
            # modal loop: every dialog and menu it opens is asynchronous.
            JUCE_MODAL_LOOPS_PERMITTED=1
            JUCE_INCLUDE_PNGLIB_CODE=0
            JUCE_INCLUDE_JPEGLIB_CODE=0
            JUCE_INCLUDE_ZLIB_CODE=0
            JUCE_USE_FLAC=${MUREL_HAS_AUDIO_CODECS}
            JUCE_USE_OGGVORBIS=${MUREL_HAS_AUDIO_CODECS}
            JUCE_INCLUDE_FLAC_CODE=0
            JUCE_INCLUDE_OGGVORBIS_CODE=0
            JUCE_USE_MP3AUDIOFORMAT=0
            JUCE_USE_LAME_AUDIO_FORMAT=0
            JUCE_USE_WINDOWS_MEDIA_FORMAT=0
            JUCE_JACK=${MUREL_HAS_JACK})

    if (MUREL_HAS_JACK)
        target_include_directories (${target} ${visibility} "${MUREL_JACK_INCLUDE_DIR}")
    endif()

    if (NOT APPLE)
        target_link_libraries (${target} ${visibility} MurelSystemCodecs)
    endif()

    if (MUREL_HAS_AUDIO_CODECS)
        target_link_libraries (${target} ${visibility} PkgConfig::MUREL_AUDIO_CODECS)
    endif()

    # Only libraries a binary calls become its dependencies (and so the Debian
    # package's): the pkg-config lists name more than each binary uses.
    if (NOT APPLE)
        target_link_options (${target} ${visibility} LINKER:--as-needed)
    endif()

    target_link_libraries (${target}
        ${visibility}
            juce::juce_recommended_config_flags
            juce::juce_recommended_warning_flags)
endfunction()

# Exact float comparisons are the point of several tests (bit identity, state
# round trips); the framework's recommended warnings would flag each one. The
# switch is a linked target's, not the test's own option: a target's own
# options come before those it links, where JUCE 8's -Wfloat-equal would
# undo it.
function (murel_allow_exact_float_comparison target)
    if (NOT TARGET murel_exact_float_comparison)
        add_library (murel_exact_float_comparison INTERFACE)
        target_compile_options (murel_exact_float_comparison
            INTERFACE $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Wno-float-equal>)
    endif()
    target_link_libraries (${target} PRIVATE murel_exact_float_comparison)
endfunction()
