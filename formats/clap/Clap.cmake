# Murel as a CLAP plug-in: the project's own wrapper around the processor
# (the framework has no CLAP client), built as Murel.clap, a module whose one
# export is clap_entry. Linux and Windows.

option (MUREL_BUILD_CLAP "Build the CLAP plug-in (Linux and Windows)" ON)

# The CLAP headers: a folder holding clap/clap.h, or empty to fetch them
# (formats/clap/fetch-headers.sh, cached in .cache/clap).
set (MUREL_CLAP_INCLUDE_DIR "" CACHE PATH "Folder holding the CLAP headers (clap/clap.h); empty fetches them")

if (NOT MUREL_BUILD_CLAP OR APPLE)
    return()
endif()

set (murel_clap_dir "${CMAKE_CURRENT_LIST_DIR}")

if (NOT MUREL_CLAP_INCLUDE_DIR)
    execute_process (COMMAND "${murel_clap_dir}/fetch-headers.sh"
                     OUTPUT_VARIABLE murel_clap_headers
                     OUTPUT_STRIP_TRAILING_WHITESPACE
                     RESULT_VARIABLE murel_clap_fetched)
    if (NOT murel_clap_fetched EQUAL 0)
        message (FATAL_ERROR "Murel: cannot fetch the CLAP headers; set MUREL_CLAP_INCLUDE_DIR or MUREL_BUILD_CLAP=OFF")
    endif()
    set (MUREL_CLAP_INCLUDE_DIR "${murel_clap_headers}" CACHE PATH "Folder holding the CLAP headers (clap/clap.h); empty fetches them" FORCE)
endif()

if (NOT EXISTS "${MUREL_CLAP_INCLUDE_DIR}/clap/clap.h")
    message (FATAL_ERROR "Murel: no clap/clap.h in ${MUREL_CLAP_INCLUDE_DIR}")
endif()

add_library (MurelClapHeaders INTERFACE)
target_include_directories (MurelClapHeaders SYSTEM INTERFACE "${MUREL_CLAP_INCLUDE_DIR}")

# The wrapper's code, once: the module links it, and so does the fuzz target
# that feeds the CLAP state load.
add_library (MurelClapWrapper STATIC
    "${murel_clap_dir}/ClapEventLoop.cpp"
    "${murel_clap_dir}/MurelClapPlugin.cpp")
target_include_directories (MurelClapWrapper PUBLIC "${murel_clap_dir}")
target_link_libraries (MurelClapWrapper PUBLIC MurelShared MurelClapHeaders)
target_compile_definitions (MurelClapWrapper
    PRIVATE
        MUREL_PRODUCT_NAME="${PROJECT_NAME}"
        MUREL_COMPANY_NAME="${MUREL_COMPANY_NAME}"
        MUREL_VERSION="${PROJECT_VERSION}"
        MUREL_DESCRIPTION="${MUREL_DESCRIPTION}")
if (MUREL_LINK_TIME_OPTIMISATION AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT MINGW)
    target_compile_options (MurelClapWrapper PRIVATE "$<$<CONFIG:Release>:-flto;-ffat-lto-objects>")
endif()

add_library (Murel_CLAP MODULE "${murel_clap_dir}/ClapEntry.cpp")
target_link_libraries (Murel_CLAP PRIVATE MurelClapWrapper)
set_target_properties (Murel_CLAP PROPERTIES
    OUTPUT_NAME "${PROJECT_NAME}"
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Murel_artefacts/$<CONFIG>/CLAP"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Murel_artefacts/$<CONFIG>/CLAP"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
murel_link_optimised (Murel_CLAP)

# On Windows CLAP_EXPORT marks the entry for export, and the toolchain links
# the runtimes into the DLL (cmake/WindowsToolchain.cmake).
if (NOT WIN32)
    set (script "${CMAKE_BINARY_DIR}/murel-CLAP-exports.map")
    file (CONFIGURE OUTPUT "${script}" CONTENT "{\n    global: clap_entry;\n    local: *;\n};\n")
    target_link_options (Murel_CLAP PRIVATE "LINKER:--version-script=${script}" "LINKER:--no-undefined")
    set_property (TARGET Murel_CLAP APPEND PROPERTY LINK_DEPENDS "${script}")
endif()
