# The bundle's turtle against the LV2 vocabularies it uses: sord_validate
# reports a term used outside its domain or range, an undefined property, a
# literal of the wrong type.
#   cmake -DVALIDATE=sord_validate -DBUNDLE=<dir> -DVOCABULARIES=<dir> -P ValidateBundle.cmake
#
# The vocabularies are the LV2 standard's own bundles, those Debian's lv2-dev
# installs under VOCABULARIES, as lv2_validate reads them: a musician's
# machine holds other plug-ins' bundles there too, and their faults are not
# this bundle's.
execute_process (COMMAND dpkg-query -L lv2-dev
                 OUTPUT_VARIABLE lv2_dev_files ERROR_VARIABLE query_error RESULT_VARIABLE query_code)

if (NOT query_code EQUAL 0)
    message (FATAL_ERROR "cannot list the files of Debian's lv2-dev (the LV2 vocabularies): ${query_error}")
endif()

string (REPLACE "\n" ";" lv2_dev_files "${lv2_dev_files}")
get_filename_component (vocabulary_dir "${VOCABULARIES}" REALPATH)
set (vocabularies "")

foreach (file IN LISTS lv2_dev_files)
    get_filename_component (directory "${file}" DIRECTORY)
    get_filename_component (directory "${directory}" DIRECTORY)

    if (file MATCHES "\\.ttl$" AND EXISTS "${file}" AND directory STREQUAL vocabulary_dir)
        list (APPEND vocabularies "${file}")
    endif()
endforeach()

file (GLOB bundle_files "${BUNDLE}/*.ttl")

if (NOT vocabularies)
    message (FATAL_ERROR "no LV2 vocabularies of Debian's lv2-dev under ${VOCABULARIES}")
endif()

if (NOT bundle_files)
    message (FATAL_ERROR "no turtle files in ${BUNDLE}")
endif()

execute_process (COMMAND "${VALIDATE}" ${vocabularies} ${bundle_files}
                 OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE code)

if (NOT code EQUAL 0 OR output MATCHES "(error|warning):" OR NOT output MATCHES "Found 0 errors")
    message (FATAL_ERROR "${VALIDATE} finds faults in ${BUNDLE}:\n${output}")
endif()

message (STATUS "${output}")
