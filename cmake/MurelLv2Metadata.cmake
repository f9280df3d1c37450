# The LV2 bundle's description, completed after the framework's helper writes
# it on every link of the LV2 binary: the class, the licence, a one-line
# description, the maintainer, a release version, and the parameters' units
# and bounds from their table (tools/lv2/complete-lv2-metadata.py says what
# it corrects and why).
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

# Writes the parameter table (plugin/state/KelParameters.h) for the step below.
add_executable (murel-parameter-table "${PROJECT_SOURCE_DIR}/tools/lv2/ParameterTable.cpp")
target_include_directories (murel-parameter-table PRIVATE "${PROJECT_SOURCE_DIR}/tools/common")
target_link_libraries (murel-parameter-table PRIVATE MurelShared)
add_dependencies (Murel_LV2 murel-parameter-table)

set (murel_parameter_table "${CMAKE_BINARY_DIR}/murel-parameters.json")

# Runs after the framework's own step, which the wrapper target added first.
add_custom_command (TARGET Murel_LV2 POST_BUILD
    COMMAND murel-parameter-table "${murel_parameter_table}"
    COMMAND "${MUREL_RDF_PYTHON}" "${PROJECT_SOURCE_DIR}/tools/lv2/complete-lv2-metadata.py"
            --bundle "$<TARGET_FILE_DIR:Murel_LV2>"
            --parameters "${murel_parameter_table}"
            --uri "${MUREL_LV2_URI}"
            --class "${MUREL_LV2_CLASS}"
            --license "${MUREL_LICENSE_URI}"
            --description "${MUREL_DESCRIPTION}"
            --minor-version ${MUREL_LV2_MINOR_VERSION}
            --micro-version ${MUREL_LV2_MICRO_VERSION}
    VERBATIM)
