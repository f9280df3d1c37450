# Script mode: writes murel-render's man page from its own --help, so that the
# two never disagree. -DRENDER=<program> -DVERSION=<x.y.z> -DOUTPUT=<file.1.gz>

execute_process (COMMAND "${RENDER}" --help
                 OUTPUT_VARIABLE help
                 RESULT_VARIABLE status)

if (NOT status EQUAL 0)
    message (FATAL_ERROR "${RENDER} --help failed (${status})")
endif()

# Plain text inside a no-fill block: only backslashes, minus signs and a
# leading dot or quote mean something to roff.
string (REPLACE "\\" "\\e" help "${help}")
string (REPLACE "-" "\\-" help "${help}")
string (REGEX REPLACE "\n([.'])" "\n\\\\&\\1" help "\n${help}")

set (page ".TH MUREL\\-RENDER 1 \"\" \"Murel ${VERSION}\" \"User Commands\"
.SH NAME
murel\\-render \\- run a sound file through the Murel low\\-pass gate
.SH DESCRIPTION
.nf${help}.fi
.SH SEE ALSO
.BR murel (1)
")

get_filename_component (page_file "${OUTPUT}" NAME_WLE)
get_filename_component (folder "${OUTPUT}" DIRECTORY)
file (WRITE "${folder}/${page_file}" "${page}")

# Debian wants man pages compressed at the highest level, without a timestamp.
execute_process (COMMAND gzip -9nf "${folder}/${page_file}" RESULT_VARIABLE status)

if (NOT status EQUAL 0)
    message (FATAL_ERROR "gzip failed on ${folder}/${page_file}")
endif()
