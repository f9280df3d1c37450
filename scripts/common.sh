# shellcheck shell=bash
# Sourced by the scripts: the helpers several of them share.

# The build's facts: read_facts and load_facts.
# shellcheck source=load-facts.sh
. "$(dirname "${BASH_SOURCE[0]}")/load-facts.sh"

# build_jobs: how many compile jobs a build runs. CMAKE_BUILD_PARALLEL_LEVEL
# when the user has set it (CMake's own variable, so one setting limits every
# build), else one per core.
build_jobs()
{
    if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
        echo "$CMAKE_BUILD_PARALLEL_LEVEL"
    else
        nproc 2> /dev/null || echo 2
    fi
}

# take_build_dir DEFAULT "$@": sets build_dir to the first argument unless it
# starts with '-' (then it is a CMake argument and build_dir is DEFAULT), and
# build_args to the arguments that remain.
# shellcheck disable=SC2034 # build_dir and build_args are for the caller
take_build_dir()
{
    build_dir=$1
    shift
    if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
        build_dir=$1
        shift
    fi
    build_args=("$@")
}

# configure_build CMAKE_ARGS...: "cmake CMAKE_ARGS..." (-S . -B DIR and the
# rest), generating a new build folder for Ninja when it is there. Make's top
# level builds the targets one command names one after another, each waiting
# on the last, so a single long unit leaves the other cores idle; Ninja builds
# them side by side. A folder already configured keeps its own generator
# (CMake reads CMAKE_GENERATOR only for a new one). Ninja is looked for at
# each call: on a fresh machine it arrives with install-deps.sh, after this
# file is read.
configure_build()
{
    if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja > /dev/null; then
        CMAKE_GENERATOR=Ninja cmake "$@"
    else
        cmake "$@"
    fi
}

# The name the running script's messages go under: its file's, unless it set
# script_name before reading this file (those in a folder of their own, whose
# file names alone say too little: scripts/windows/deps.sh is windows-deps).
script_name=${script_name:-$(basename "$0" .sh)}

# fail MESSAGE...: says what failed, under the running script's name
# ("host-checks: FAIL: ..."), and exits.
fail()
{
    echo "$script_name: FAIL: $*" >&2
    exit 1
}

# debian_archive: prints the address of Debian's main archive (not its
# security archive) as this machine's apt configuration names it, from the
# URIs of /etc/apt/sources.list.d/*.sources or the "deb" lines of
# /etc/apt/sources.list. The private source lists below read it from there so
# that a machine behind a mirror or a proxy of its own keeps using it.
debian_archive()
{
    local codename uri
    # shellcheck source=/dev/null
    codename=$(. /etc/os-release 2> /dev/null && echo "${VERSION_CODENAME:-}")
    # An entry serves the main archive when one of its suites is the release
    # itself (or, with no release name known, one not named "-security"), it
    # has "main" and its address is not the security archive's. A deb822
    # paragraph is a record; "Enabled: no" turns one off.
    uri=$(
        {
            for file in /etc/apt/sources.list.d/*.sources; do
                [ -f "$file" ] && cat "$file" && printf '\n\n'
            done
        } | awk -v codename="$codename" '
            function serves(suites, components, uris,   n, i, s, suite_ok)
            {
                if (uris ~ /security/ || (" " components " ") !~ / main /)
                    return 0
                n = split(suites, s, " ")
                for (i = 1; i <= n; ++i)
                    if (codename != "" ? s[i] == codename : s[i] !~ /-security$/)
                        return 1
                return 0
            }
            function flush()
            {
                if (!found && types ~ /(^| )deb(-src)?( |$)/ && tolower(enabled) != "no" && serves(suites, components, uris))
                {
                    split(uris, u, " ")
                    print u[1]
                    found = 1
                }
                types = uris = suites = components = enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[A-Za-z-]+:/ {
                field = tolower($1)
                sub(/^[^:]*:[ \t]*/, "")
                if (field == "types:") types = $0
                else if (field == "uris:") uris = $0
                else if (field == "suites:") suites = $0
                else if (field == "components:") components = $0
                else if (field == "enabled:") enabled = $0
            }
            END { flush() }'
    )
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(sed -e 's/#.*//' -e 's/\[[^]]*\]//' /etc/apt/sources.list | awk -v codename="$codename" '
            $1 == "deb" && $2 !~ /security/ && (codename != "" ? $3 == codename : $3 !~ /-security$/) {
                for (i = 4; i <= NF; ++i)
                    if ($i == "main") { print $2; exit }
            }')
    fi
    if [ -z "$uri" ]; then
        echo "$script_name: FAIL: no entry for Debian's main archive${codename:+ ($codename, main)} in /etc/apt/sources.list.d/*.sources or /etc/apt/sources.list" >&2
        return 1
    fi
    echo "${uri%/}"
}

# private_apt DIR SUITE COMPONENT...: writes DIR/sources.list, a list of the
# source packages in Debian's SUITE (its COMPONENTs), and sets apt_options to
# the options that make apt-get read that list alone, with its index and
# cache in DIR: the machine's own apt configuration and state are not
# touched. apt checks every file against the archive's signed index (Debian's
# archive keyring) and refuses one that differs.
# shellcheck disable=SC2034 # apt_options is for the caller
private_apt()
{
    local dir=$1 suite=$2 uri
    shift 2
    uri=$(debian_archive) || return 1
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite $*" > "$dir/sources.list"
    apt_options=(-o "Dir::Etc::SourceList=$dir/sources.list" -o "Dir::Etc::SourceParts=-"
        -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache" -o "APT::Sandbox::User=root" -q)
}

# fetch_debian_source DIR SUITE PACKAGE VERSION TREE: fetches the source
# package PACKAGE=VERSION from Debian's SUITE through a private list in DIR
# and unpacks it, with Debian's patches applied, into TREE (which must not
# exist yet). The logs stay in DIR; a failure prints the one that says why.
fetch_debian_source()
{
    local dir=$1 suite=$2 package=$3 version=$4 tree=$5 name=$script_name
    # dpkg-source unpacks; apt-get fetches.
    "$(dirname "${BASH_SOURCE[0]}")/install-deps.sh" dpkg-dev > /dev/null
    private_apt "$dir" "$suite" main || return 1

    local download=$dir/download
    rm -rf "$download"
    mkdir -p "$download"
    echo "$name: fetching $package $version from Debian $suite's sources" >&2
    if ! apt-get "${apt_options[@]}" update > "$dir/update.log" 2>&1; then
        cat "$dir/update.log" >&2
        echo "$name: FAIL: cannot read Debian $suite's source index" >&2
        return 1
    fi
    if ! (cd "$download" && apt-get "${apt_options[@]}" source --download-only "$package=$version") \
        > "$dir/source.log" 2>&1; then
        cat "$dir/source.log" >&2
        echo "$name: FAIL: cannot fetch $package $version" >&2
        return 1
    fi
    # --no-check: apt has already checked the files against the signed index.
    # dpkg-source leaves a copy of the upstream tarballs beside the tree it
    # makes, so it makes it in DIR and the tree alone moves to TREE.
    local dsc=$download/${package}_${version#*:}.dsc unpacked=$dir/unpacked
    rm -rf "$unpacked"
    mkdir -p "$unpacked" "$(dirname "$tree")"
    if ! dpkg-source --no-check -x "$dsc" "$unpacked/tree" > "$dir/unpack.log" 2>&1; then
        cat "$dir/unpack.log" >&2
        echo "$name: FAIL: cannot unpack $dsc" >&2
        return 1
    fi
    mv "$unpacked/tree" "$tree"
    rm -rf "$download" "$unpacked"
}
