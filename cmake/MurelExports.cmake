# A plug-in binary exports its format's entry points and nothing else. The
# embedded resources and the C++ library's inline code (typeinfo, templates)
# would otherwise be exported too: a host may bind another module's symbol of
# the same name to them, and the formats' linters reject the binary for it.
# On Windows only what the framework marks for export leaves the DLL already.
if (WIN32 OR APPLE)
    return()
endif()

set (MUREL_VST3_ENTRY_POINTS GetPluginFactory ModuleEntry ModuleExit)
set (MUREL_LV2_ENTRY_POINTS lv2_descriptor lv2ui_descriptor)

foreach (format IN ITEMS VST3 LV2)
    if (TARGET Murel_${format})
        list (JOIN MUREL_${format}_ENTRY_POINTS "; " globals)
        set (script "${CMAKE_BINARY_DIR}/murel-${format}-exports.map")
        # Written only when it changes: the formats are linked again after it.
        file (CONFIGURE OUTPUT "${script}" CONTENT "{\n    global: ${globals};\n    local: *;\n};\n")
        target_link_options (Murel_${format} PRIVATE "LINKER:--version-script=${script}")
        set_property (TARGET Murel_${format} APPEND PROPERTY LINK_DEPENDS "${script}")
    endif()
endforeach()
