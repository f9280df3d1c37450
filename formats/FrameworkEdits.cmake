# Anchored edits of a framework source: the way Murel's call sites go into
# the framework's plug-in wrappers (formats/<format>/edits.cmake).
#
# An edit names an anchor, a piece of the framework's own text, and what goes
# before it, after it or in its place. The anchor must occur exactly once in
# the text as the edits before it left it: a missing anchor (the framework
# moved on) or one that occurs twice (the site is ambiguous) stops the
# configure with an error naming the edit, so a shifted site is a failure,
# never a guess. That is all that is checked: an anchor says nothing of what
# surrounds it, so anchors are taken long enough to name one place (a whole
# line or several, with the indentation).
#
# Line ends are handled on purpose: the framework's sources are CRLF
# throughout, the edit lists LF. The source is read as LF (a file that mixes
# both is refused), the edits match and insert LF text, and the result is
# written back with the source's own line ends.
#
# murel_apply_framework_edits (<source> <output> <edit list>...)
#   Applies the edits of each list, in order, to <source> and writes the
#   result to <output> (only when it differs, so an unchanged edit rebuilds
#   nothing). An edit list is CMake code calling:
#
#   murel_edit (<name> BEFORE|AFTER|REPLACE <anchor> <text>)
#   murel_edit_span (<name> <first> <last> <text>)
#       Replaces everything from <first> through <last> (each occurring
#       exactly once, <last> after <first>) with <text>.
#
#   Anchors and texts are best written as bracket arguments ([==[ ... ]==]),
#   which keep every character; a newline just after the opening bracket is
#   not part of the text.

function (murel_edit_fail name message)
    message (FATAL_ERROR "Murel: framework edit '${name}' (${murel_edit_list}) on ${murel_edit_source}: ${message}")
endfunction()

function (murel_edit_normalise var)
    string (REPLACE "\r\n" "\n" value "${${var}}")
    set (${var} "${value}" PARENT_SCOPE)
endfunction()

# The place of anchor in murel_edit_text, which it must occur in exactly once.
function (murel_edit_find_once name anchor out_var)
    if (anchor STREQUAL "")
        murel_edit_fail ("${name}" "an empty anchor")
    endif()

    string (FIND "${murel_edit_text}" "${anchor}" first)

    if (first EQUAL -1)
        murel_edit_fail ("${name}" "its anchor is not there (the framework changed here):\n${anchor}")
    endif()

    math (EXPR next "${first} + 1")
    string (SUBSTRING "${murel_edit_text}" ${next} -1 rest)
    string (FIND "${rest}" "${anchor}" second)

    if (NOT second EQUAL -1)
        murel_edit_fail ("${name}" "its anchor occurs more than once (the site is ambiguous):\n${anchor}")
    endif()

    set (${out_var} ${first} PARENT_SCOPE)
endfunction()

function (murel_edit_note name)
    if (name IN_LIST murel_edit_names)
        murel_edit_fail ("${name}" "a second edit of that name")
    endif()

    set (murel_edit_names ${murel_edit_names} "${name}" PARENT_SCOPE)
endfunction()

# Replaces [start, start + length) of murel_edit_text with text.
function (murel_edit_splice start length text)
    string (SUBSTRING "${murel_edit_text}" 0 ${start} head)
    math (EXPR tail_start "${start} + ${length}")
    string (SUBSTRING "${murel_edit_text}" ${tail_start} -1 tail)
    set (murel_edit_text "${head}${text}${tail}" PARENT_SCOPE)
endfunction()

function (murel_edit name mode anchor text)
    if (NOT ARGC EQUAL 4)
        murel_edit_fail ("${name}" "takes a name, BEFORE|AFTER|REPLACE, an anchor and a text (${ARGC} arguments given)")
    endif()

    murel_edit_note ("${name}")
    murel_edit_normalise (anchor)
    murel_edit_normalise (text)
    murel_edit_find_once ("${name}" "${anchor}" at)
    string (LENGTH "${anchor}" anchor_length)

    if (mode STREQUAL "BEFORE")
        murel_edit_splice (${at} 0 "${text}")
    elseif (mode STREQUAL "AFTER")
        math (EXPR end "${at} + ${anchor_length}")
        murel_edit_splice (${end} 0 "${text}")
    elseif (mode STREQUAL "REPLACE")
        murel_edit_splice (${at} ${anchor_length} "${text}")
    else()
        murel_edit_fail ("${name}" "'${mode}' is not BEFORE, AFTER or REPLACE")
    endif()

    set (murel_edit_text "${murel_edit_text}" PARENT_SCOPE)
    set (murel_edit_names ${murel_edit_names} PARENT_SCOPE)
endfunction()

function (murel_edit_span name first last text)
    if (NOT ARGC EQUAL 4)
        murel_edit_fail ("${name}" "takes a name, a first and a last anchor and a text (${ARGC} arguments given)")
    endif()

    murel_edit_note ("${name}")
    murel_edit_normalise (first)
    murel_edit_normalise (last)
    murel_edit_normalise (text)
    murel_edit_find_once ("${name}" "${first}" start)
    murel_edit_find_once ("${name}" "${last}" last_at)
    string (LENGTH "${last}" last_length)

    if (last_at LESS start)
        murel_edit_fail ("${name}" "its last anchor comes before its first")
    endif()

    math (EXPR length "${last_at} + ${last_length} - ${start}")
    murel_edit_splice (${start} ${length} "${text}")
    set (murel_edit_text "${murel_edit_text}" PARENT_SCOPE)
    set (murel_edit_names ${murel_edit_names} PARENT_SCOPE)
endfunction()

function (murel_apply_framework_edits source output)
    set (murel_edit_source "${source}")
    set (murel_edit_names "")
    file (READ "${source}" murel_edit_text)

    # CMake reads a CRLF line end as LF: the bytes it took off tell them
    # apart (as many as there are line ends, or none).
    file (SIZE "${source}" size)
    string (LENGTH "${murel_edit_text}" length)
    string (REPLACE "\n" "" without_lf "${murel_edit_text}")
    string (LENGTH "${without_lf}" length_without_lf)
    math (EXPR newline_count "${length} - ${length_without_lf}")
    math (EXPR crlf_count "${size} - ${length}")

    if (crlf_count GREATER 0 AND NOT crlf_count EQUAL newline_count)
        message (FATAL_ERROR "Murel: ${source} mixes CRLF and LF line ends; its edits would not know which to write")
    endif()

    murel_edit_normalise (murel_edit_text)

    foreach (murel_edit_list IN LISTS ARGN)
        if (NOT EXISTS "${murel_edit_list}")
            message (FATAL_ERROR "Murel: no framework edit list ${murel_edit_list}")
        endif()

        include ("${murel_edit_list}")
    endforeach()

    if (crlf_count GREATER 0)
        string (REPLACE "\n" "\r\n" murel_edit_text "${murel_edit_text}")
    endif()

    if (EXISTS "${output}")
        file (SHA256 "${output}" existing)
        string (SHA256 edited "${murel_edit_text}")

        if (existing STREQUAL edited)
            return()
        endif()
    endif()

    file (WRITE "${output}" "${murel_edit_text}")
endfunction()
