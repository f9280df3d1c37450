# The LV2 bundle's description. The framework's helper writes it on every
# link of the LV2 binary, from the edited wrapper: the parameters' ports
# come from their table as they are (KelLv2ParameterPorts.h). This step
# then adds what the framework has no way to say of the plug-in: the class,
# the licence, a one-line description, the maintainer, a release version
# (complete-lv2-metadata.py says what it corrects and why).
if (NOT TARGET Murel_LV2)
    return()
endif()

# Debian's python3 first: rdflib is Debian's package (python3-rdflib), and
# another python3 may come first on the PATH.
find_program (MUREL_RDF_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program (MUREL_RDF_PYTHON python3)
execute_process (COMMAND "${MUREL_RDF_PYTHON}" -c "import rdflib"
                 RESULT_VARIABLE murel_rdflib_missing OUTPUT_QUIET ERROR_QUIET)

if (NOT MUREL_RDF_PYTHON OR murel_rdflib_missing)
    message (FATAL_ERROR "The LV2 bundle needs python3 with rdflib (Debian's python3-rdflib; scripts/install-deps.sh installs it)")
endif()

# LV2 has a minor and a micro version, and reads an odd or zero minor
# version as a development or experimental release that hosts hide. The
# project's major and minor versions become one even minor version
# (1.0 -> 1000, 1.1 -> 1002, 2.0 -> 2000), which grows with every release
# as long as the minor version stays below 500; the patch is the micro.
if (PROJECT_VERSION_MINOR GREATER_EQUAL 500)
    message (FATAL_ERROR "LV2's minor version cannot hold the project's minor version ${PROJECT_VERSION_MINOR}")
endif()

math (EXPR MUREL_LV2_MINOR_VERSION "${PROJECT_VERSION_MAJOR} * 1000 + ${PROJECT_VERSION_MINOR} * 2")
set (MUREL_LV2_MICRO_VERSION ${PROJECT_VERSION_PATCH})

if (MUREL_LV2_MINOR_VERSION EQUAL 0)
    message (FATAL_ERROR "Version ${PROJECT_VERSION} gives LV2's experimental minor version 0")
endif()

# Runs after the framework's own step, which the wrapper target added first.
add_custom_command (TARGET Murel_LV2 POST_BUILD
    COMMAND "${MUREL_RDF_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/complete-lv2-metadata.py"
            --bundle "$<TARGET_FILE_DIR:Murel_LV2>"
            --uri "${MUREL_LV2_URI}"
            --class "${MUREL_LV2_CLASS}"
            --license "${MUREL_LICENSE_URI}"
            --description "${MUREL_DESCRIPTION}"
            --minor-version ${MUREL_LV2_MINOR_VERSION}
            --micro-version ${MUREL_LV2_MICRO_VERSION}
    VERBATIM)
