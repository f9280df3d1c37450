# The Debian package, murel_<version>-<release>_<arch>.deb, made by CPack from
# this build's own install rules: `cmake --build <dir> --target package`
# (scripts/package.sh). Linux only; it needs the tools for murel-render.

if (APPLE OR WIN32 OR NOT TARGET murel-render)
    return()
endif()

set (MUREL_PACKAGE_MAINTAINER "Tarvo <murel@tarvo.audio>" CACHE STRING "The Debian package's Maintainer field")
set (MUREL_PACKAGE_RELEASE 1 CACHE STRING "The Debian revision of the package")

set (murel_package_source "${PROJECT_SOURCE_DIR}/packaging")
set (murel_package_files "${CMAKE_BINARY_DIR}/package-files")
file (MAKE_DIRECTORY "${murel_package_files}")

# Debian wants rwxr-xr-x folders whatever the builder's umask.
set (CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

#-------------------------------------------------------------------------------
# The plug-ins where Debian's hosts look for them, the programs in lower case.
install (DIRECTORY "$<TARGET_FILE_DIR:Murel_VST3>/../../" DESTINATION lib/vst3/Murel.vst3)
install (DIRECTORY "$<TARGET_FILE_DIR:Murel_LV2>/" DESTINATION lib/lv2/Murel.lv2)
if (TARGET Murel_CLAP)
    install (FILES "$<TARGET_FILE:Murel_CLAP>" DESTINATION lib/clap
             PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
# The factory presets where VST3 hosts on Linux look for a plug-in's presets.
install (DIRECTORY "${MUREL_VST3_PRESETS_DIR}/" DESTINATION share/vst3/presets/${MUREL_VST3_PRESETS_SUBFOLDER})
install (PROGRAMS "$<TARGET_FILE:Murel_Standalone>" DESTINATION bin RENAME murel)
install (TARGETS murel-render RUNTIME DESTINATION bin)

install (FILES "${murel_package_source}/murel.desktop" DESTINATION share/applications)
# The menu icon is the mark on a light plate with a dark rim, which shows on dark
# and light panels alike; the editor's black mark in resources/ would vanish on a dark one.
install (FILES "${murel_package_source}/murel-icon.svg"
         DESTINATION share/icons/hicolor/scalable/apps
         RENAME murel.svg)

#-------------------------------------------------------------------------------
# Manual pages, both written by hand. murel-render's is checked against its
# --help when the package is put together: an option missing from the page
# stops the package.
configure_file ("${murel_package_source}/murel.1" "${murel_package_files}/murel.1" @ONLY)
execute_process (COMMAND gzip -9nf "${murel_package_files}/murel.1")

install (CODE "execute_process (COMMAND \"${CMAKE_COMMAND}\"
                                        -DRENDER=$<TARGET_FILE:murel-render>
                                        -DPAGE=${murel_package_source}/murel-render.1
                                        -DVERSION=${PROJECT_VERSION}
                                        -DOUTPUT=${murel_package_files}/murel-render.1.gz
                                        -P \"${PROJECT_SOURCE_DIR}/cmake/MurelManPage.cmake\"
                                COMMAND_ERROR_IS_FATAL ANY)")
install (FILES "${murel_package_files}/murel.1.gz" "${murel_package_files}/murel-render.1.gz"
         DESTINATION share/man/man1)

#-------------------------------------------------------------------------------
# /usr/share/doc/murel: the machine-readable copyright file (the GPL is in
# /usr/share/common-licenses; the OFL is not, so the font's licence goes in
# full) and the Debian changelog.
if (JUCE_VERSION VERSION_LESS 8)
    set (MUREL_JUCE_LICENCE "the GNU General Public License version 3\n (/usr/share/common-licenses/GPL-3)")
else()
    set (MUREL_JUCE_LICENCE "the GNU Affero General Public License version 3\n (https://www.gnu.org/licenses/agpl-3.0.html)")
endif()

file (READ "${PROJECT_SOURCE_DIR}/resources/SpaceGrotesk-OFL.txt" ofl)
string (STRIP "${ofl}" ofl)
string (REGEX REPLACE "\r" "" ofl "${ofl}")
string (REGEX REPLACE "[ \t]+\n" "\n" ofl "${ofl}")
string (REPLACE "\n" "\n " MUREL_OFL_TEXT " ${ofl}")
string (REGEX REPLACE "\n \n" "\n .\n" MUREL_OFL_TEXT "${MUREL_OFL_TEXT}")
string (REGEX REPLACE "\n \n" "\n .\n" MUREL_OFL_TEXT "${MUREL_OFL_TEXT}")
configure_file ("${murel_package_source}/copyright.in" "${murel_package_files}/copyright" @ONLY)

set (murel_debian_version "${PROJECT_VERSION}-${MUREL_PACKAGE_RELEASE}")
string (TIMESTAMP murel_package_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file (WRITE "${murel_package_files}/changelog.Debian"
      "murel (${murel_debian_version}) unstable; urgency=medium\n\n"
      "  * Murel ${PROJECT_VERSION}, packaged by its own build.\n\n"
      " -- ${MUREL_PACKAGE_MAINTAINER}  ${murel_package_date}\n")
execute_process (COMMAND gzip -9nf "${murel_package_files}/changelog.Debian")

install (FILES "${murel_package_files}/copyright" "${murel_package_files}/changelog.Debian.gz"
         DESTINATION share/doc/murel)

#-------------------------------------------------------------------------------
# Strip what was installed, as dh_strip would; CPack asks for it with
# CPACK_STRIP_FILES, but the bundles and the Standalone are not install(TARGETS).
string (CONFIGURE [[
    if (CMAKE_INSTALL_DO_STRIP)
        foreach (installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
            set (installed "$ENV{DESTDIR}${installed}")
            file (READ "${installed}" magic LIMIT 4 HEX)

            if (magic STREQUAL "7f454c46")
                execute_process (COMMAND "@CMAKE_STRIP@" --remove-section=.comment --remove-section=.note
                                         --strip-unneeded "${installed}"
                                 COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endforeach()
    endif()
]] murel_strip_code @ONLY)
install (CODE "${murel_strip_code}")

#-------------------------------------------------------------------------------
set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGE_NAME murel)
set (CPACK_PACKAGE_VENDOR "${MUREL_COMPANY_NAME}")
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_CONTACT "${MUREL_PACKAGE_MAINTAINER}")
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_STRIP_FILES ON)
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "low-pass gate audio effect (VST3, LV2, CLAP, standalone)")
set (CPACK_PACKAGE_DESCRIPTION "Each input channel's own level drives the cutoff of its own low-pass
filter: quiet passages darken, loud ones open the filter. Three controls
shape it (the level at which the gate is fully open, the curve from level
to cutoff, the closing time), and a dark design adds cutoff drift, a noise
bed and saturation.
.
This package holds the VST3, LV2 and CLAP plug-ins, the standalone application
(murel) and murel-render, which runs sound files through the gate.")

set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_RELEASE "${MUREL_PACKAGE_RELEASE}")
set (CPACK_DEBIAN_PACKAGE_MAINTAINER "${MUREL_PACKAGE_MAINTAINER}")
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MUREL_MAKER_URL}")
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps sees only the libraries the binaries link; JUCE loads the X11
# family itself with dlopen() when a window opens (the strings "libX11.so.6",
# "libXext.so.6", ... in the Standalone and both plug-ins, none of them NEEDED),
# so without these the GUI does not start on a desktop that lacks them. The
# versions are those of the libraries' own shlibs files; CPack appends the
# linked libraries that dpkg-shlibdeps finds.
set (CPACK_DEBIAN_PACKAGE_DEPENDS
     "libx11-6 (>= 2:1.6.0), libxext6 (>= 2:1.3.0), libxrandr2 (>= 2:1.5), libxinerama1 (>= 2:1.1.4), libxcursor1 (>> 1.1.2), libxss1")

# The Standalone offers JACK where libjack loads: the framework dlopen()s it
# when it looks for devices, and plays through ALSA without it. So the package
# recommends the library (jackd2's, or JACK 1's) rather than depending on it.
if (MUREL_HAS_JACK)
    set (CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0")
endif()

# The codec libraries are named by the packages that own the very files the
# build links, besides what dpkg-shlibdeps finds: on one CI machine it left
# libflac12 out, and a package without it does not start where FLAC is absent.
if (MUREL_HAS_AUDIO_CODECS)
    set (murel_codec_packages "")
    foreach (library IN LISTS MUREL_AUDIO_CODECS_LINK_LIBRARIES)
        get_filename_component (library_file "${library}" REALPATH)
        execute_process (COMMAND dpkg-query --search "${library_file}"
                         OUTPUT_VARIABLE owner
                         RESULT_VARIABLE owner_result
                         ERROR_QUIET
                         OUTPUT_STRIP_TRAILING_WHITESPACE)
        if (owner_result EQUAL 0 AND owner MATCHES "^([a-z0-9.+-]+)(:[a-z0-9]+)?: ")
            list (APPEND murel_codec_packages "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    list (REMOVE_DUPLICATES murel_codec_packages)
    foreach (package IN LISTS murel_codec_packages)
        string (APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${package}")
    endforeach()
endif()

# Once built, the package names each package in Depends only once.
set (CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/MurelPackageDepends.cmake")

include (CPack)
