# Run by CPack after it has built the Debian package (CPACK_POST_BUILD_SCRIPTS):
# Depends joins the project's own list and what dpkg-shlibdeps finds, so a
# package named in both (the codec libraries) would stand in it twice. Each
# package is kept once, the entry with a version where one has it, and the
# package is built again with that control file.

find_program (MUREL_DPKG_DEB dpkg-deb REQUIRED)

function (murel_merged_depends depends out)
    string (REPLACE "," ";" entries "${depends}")
    set (names "")
    set (kept "")

    foreach (entry IN LISTS entries)
        string (STRIP "${entry}" entry)
        # An alternative ("a | b") is an entry of its own, named by its whole text.
        if (entry MATCHES "\\|")
            set (name "${entry}")
        else()
            string (REGEX REPLACE "[ (:].*" "" name "${entry}")
        endif()
        list (FIND names "${name}" at)

        if (at EQUAL -1)
            list (APPEND names "${name}")
            list (APPEND kept "${entry}")
        elseif (entry MATCHES "\\(")
            list (GET kept ${at} earlier)
            if (NOT earlier MATCHES "\\(")
                list (REMOVE_AT kept ${at})
                list (INSERT kept ${at} "${entry}")
            endif()
        endif()
    endforeach()

    list (JOIN kept ", " merged)
    set (${out} "${merged}" PARENT_SCOPE)
endfunction()

foreach (deb IN LISTS CPACK_PACKAGE_FILES)
    if (NOT deb MATCHES "\\.deb$")
        continue()
    endif()

    set (tree "${deb}.tree")
    file (REMOVE_RECURSE "${tree}")
    execute_process (COMMAND "${MUREL_DPKG_DEB}" --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    # Read whole: the description may hold characters a CMake list would split at.
    file (READ "${tree}/DEBIAN/control" control)

    if (control MATCHES "(^|\n)Depends: ([^\n]*)")
        set (line "Depends: ${CMAKE_MATCH_2}")
        murel_merged_depends ("${CMAKE_MATCH_2}" merged)
        string (REPLACE "${line}\n" "Depends: ${merged}\n" control "${control}")
    endif()

    file (WRITE "${tree}/DEBIAN/control" "${control}")
    execute_process (COMMAND "${MUREL_DPKG_DEB}" --root-owner-group --build "${tree}" "${deb}"
                     OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file (REMOVE_RECURSE "${tree}")
endforeach()
