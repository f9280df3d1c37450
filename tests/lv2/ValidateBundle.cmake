# The bundle's turtle against the LV2 vocabularies it uses: sord_validate
# reports a term used outside its domain or range, an undefined property, a
# literal of the wrong type.
#   cmake -DVALIDATE=sord_validate -DBUNDLE=<dir> -DVOCABULARIES=<dir> -P ValidateBundle.cmake
file (GLOB vocabularies "${VOCABULARIES}/*.lv2/*.ttl")
file (GLOB bundle_files "${BUNDLE}/*.ttl")

if (NOT vocabularies)
    message (FATAL_ERROR "no LV2 vocabularies under ${VOCABULARIES} (Debian's lv2-dev)")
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
