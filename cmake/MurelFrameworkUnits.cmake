# Compile options for the framework's own units (the JUCE module sources that
# the shared code and the hosted tests compile), set apart from Murel's code.
# The sanitizer and fuzzing builds use them to spend less on the framework than
# on Murel: its GUI units alone take minutes with -fsanitize at -O2.
# cmake/MurelSanitizers.cmake says which modules each kind of build needs
# instrumented, and why; these add to its choice:
#   MUREL_FRAMEWORK_OPTIONS        appended to every framework unit (e.g. -O1)
#   MUREL_FRAMEWORK_PLAIN_MODULES  modules whose units get no sanitizer and no
#                                  fuzzing coverage at all (-fno-sanitize=all),
#                                  at -O1: nothing in them is checked, so their
#                                  build time counts, not their speed
# Murel's own units, and whatever framework code they inline from its headers,
# keep the flags of the build as a whole.
#
# The framework's units never take a target's precompiled headers, and
# compile without warnings.
#
# The hosted tests' own copy of the framework is always built at -O1: it is
# the host around the built plug-ins, which do the work, and -O1 compiles it
# in about two thirds of the time -O2 takes (less still than Release's -O3).

set (MUREL_FRAMEWORK_OPTIONS "" CACHE STRING "Compile options appended to the framework's units")
set (MUREL_FRAMEWORK_PLAIN_MODULES "" CACHE STRING "Framework modules built without sanitizers")

# After every target is declared: the options go to the module sources as the
# targets that compile them see them (source properties belong to a directory).
function (murel_apply_framework_options)
    set (compilers)
    foreach (target IN ITEMS Murel MurelHostedTests)
        if (TARGET ${target})
            list (APPEND compilers ${target})
        endif()
    endforeach()

    set (modules ${MUREL_FRAMEWORK_MODULES})

    separate_arguments (extra UNIX_COMMAND "${MUREL_FRAMEWORK_OPTIONS}")
    list (PREPEND extra ${murel_framework_options})
    string (REPLACE " " ";" plain "${MUREL_FRAMEWORK_PLAIN_MODULES}")
    list (APPEND plain ${murel_framework_plain_modules})
    list (REMOVE_DUPLICATES plain)
    foreach (module IN LISTS plain)
        if (NOT module IN_LIST modules)
            message (FATAL_ERROR "MUREL_FRAMEWORK_PLAIN_MODULES: '${module}' is not one of ${modules}")
        endif()
    endforeach()

    foreach (module IN LISTS modules)
        if (NOT TARGET ${module})
            continue()
        endif()
        get_target_property (sources ${module} INTERFACE_SOURCES)
        list (FILTER sources INCLUDE REGEX "\\.(c|cpp|mm)$")
        if (NOT sources)
            continue()
        endif()

        set (options ${extra})
        if (module IN_LIST plain)
            list (APPEND options -O1 -fno-sanitize=all)
        endif()
        if (options)
            set_property (SOURCE ${sources} TARGET_DIRECTORY ${compilers} APPEND PROPERTY COMPILE_OPTIONS ${options})
        endif()
        if (TARGET MurelHostedTests)
            set_property (SOURCE ${sources} TARGET_DIRECTORY MurelHostedTests APPEND PROPERTY COMPILE_OPTIONS -O1)
        endif()
        # A unit of the framework sets its own macros before its headers.
        set_property (SOURCE ${sources} TARGET_DIRECTORY ${compilers} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
        # Its warnings are the framework's, not Murel's to mend (its headers
        # are system headers to Murel's units for the same reason).
        if (NOT MSVC)
            set_property (SOURCE ${sources} TARGET_DIRECTORY ${compilers} APPEND PROPERTY COMPILE_OPTIONS -w)
        endif()
    endforeach()
endfunction()

murel_apply_framework_options()
