# What scripts/install-deps does, as functions: the Debian packages, and on a
# machine whose kernel runs no 32-bit x86 programs, qemu's i386 user-mode
# emulator registered for them through binfmt_misc. Sourced after common.sh.
#
# Every path it reads or writes is a variable set here unless already set,
# and every command is found on PATH, so tests/scripts can run all of it in
# a scratch folder with stand-ins for apt, mount and qemu.

: "${i386_loader:=/lib/ld-linux.so.2}"
: "${binfmt_dir:=/proc/sys/fs/binfmt_misc}"
: "${apt_sources_dir:=/etc/apt/sources.list.d}"
: "${apt_sources_list:=/etc/apt/sources.list}"
: "${os_release:=/etc/os-release}"

# qemu before 8 ignores MAP_FIXED_NOREPLACE, and 32-bit Wine dies at once
# under it ("failed to map the shared user data").
qemu_least_major=8
binfmt_entry=qemu-i386
# 32-bit little-endian ELF for the i386, executables and shared objects (the
# loader itself is one).
binfmt_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
binfmt_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
# F: the kernel opens the interpreter at registration, so it is found from
# any mount namespace; O and C: the program's own file and credentials.
binfmt_flags=FOC

# Runs a command as root: directly when we are root, through sudo otherwise
# (root_is_reachable has made sure one of the two is there).
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Stops, saying what is missing and what to run as root, when the work
# ahead needs root and neither root nor sudo is at hand.
require_root_for() {
    local what=$1
    [ "$(id -u)" -eq 0 ] && return 0
    command -v sudo >/dev/null 2>&1 && return 0
    {
        echo "install-deps: $what."
        echo "That needs root, and this is not root and has no sudo. As root, run:"
        echo "    $root/scripts/install-deps"
    } >&2
    exit 1
}

# The packages of the list that are not installed, one a line.
missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || echo "$package"
    done
}

install_packages() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    require_root_for "these packages are missing: ${missing[*]}"
    echo "installing: ${missing[*]}"
    run_quietly "adding the i386 architecture (dpkg --add-architecture i386)" as_root dpkg --add-architecture i386
    run_quietly "apt-get update" as_root apt-get update
    run_quietly "installing ${missing[*]}" as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# True when a 32-bit program runs here, by the kernel or an emulator.
i386_programs_run() {
    "$i386_loader" --version >/dev/null 2>&1
}

# True when the emulator's binfmt_misc entry is there and in force: every
# 32-bit program then runs through it, even where the kernel could run it.
i386_runs_through_emulator() {
    local entry="$binfmt_dir/$binfmt_entry"
    [ -r "$entry" ] && grep -qx enabled "$entry" || return 1
    [ ! -r "$binfmt_dir/status" ] || grep -qx enabled "$binfmt_dir/status"
}

# The interpreter the emulator's entry names (empty without an entry).
registered_interpreter() {
    local entry="$binfmt_dir/$binfmt_entry"
    [ -r "$entry" ] || return 0
    sed -n 's/^interpreter //p' "$entry"
}

# The major version of a qemu user-mode emulator (empty if it does not run).
qemu_major_version() {
    "$1" --version 2>/dev/null | sed -n 's/^qemu-[^ ]* version \([0-9][0-9]*\).*/\1/p' | head -n 1
}

qemu_is_new_enough() {
    local major
    major=$(qemu_major_version "$1")
    [ -n "$major" ] && [ "$major" -ge "$qemu_least_major" ]
}

# How 32-bit programs run here:
#   native     the kernel runs them, and no emulator entry is in force;
#   emulated   an emulator entry is in force, new enough, and they run (left alone);
#   missing    they do not run, and there is no entry in force;
#   stale      an entry is in force, but its qemu is too old or they do not run.
i386_execution() {
    if ! i386_runs_through_emulator; then
        if i386_programs_run; then echo native; else echo missing; fi
        return 0
    fi
    local interpreter
    interpreter=$(registered_interpreter)
    # Debian's own entries name a wrapper link that tells qemu how it was
    # started; its version is that of the binary the link leads to.
    if [ -n "$interpreter" ] && qemu_is_new_enough "$(readlink -f "$interpreter")" && i386_programs_run; then
        echo emulated
    else
        echo stale
    fi
}

os_codename() {
    (. "$os_release" && echo "${VERSION_CODENAME:-}")
}

# The machine's own source of a Debian suite, as two lines: its first URI,
# then its Signed-By value (empty line if it names none). Read from the
# deb822 files of sources.list.d first, then the one-line lists. Fails when
# no enabled source has that suite.
debian_source_of_suite() {
    local suite=$1 file
    for file in "$apt_sources_dir"/*.sources; do
        [ -r "$file" ] || continue
        awk -v suite="$suite" '
            function finish() {
                if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && enabled != "no" && uris != "") {
                    split(uris, uri, " ")
                    print uri[1]
                    print signed
                    found = 1
                    exit
                }
                types = ""; suites = ""; uris = ""; signed = ""; enabled = ""; field = ""
            }
            /^[ \t]*$/ { finish(); next }
            /^#/ { next }
            /^[ \t]/ { if (field == "signed-by") signed = signed "\n" $0; next }
            {
                field = tolower(substr($0, 1, index($0, ":") - 1))
                value = substr($0, index($0, ":") + 1)
                gsub(/^[ \t]+|[ \t]+$/, "", value)
                if (field == "types") types = value
                else if (field == "suites") suites = value
                else if (field == "uris") uris = value
                else if (field == "signed-by") signed = value
                else if (field == "enabled") enabled = tolower(value)
            }
            END { if (!found) finish(); exit found ? 0 : 1 }
        ' "$file" && return 0
    done
    for file in "$apt_sources_list" "$apt_sources_dir"/*.list; do
        [ -r "$file" ] || continue
        awk -v suite="$suite" '
            $1 == "deb" {
                n = 2; signed = ""
                if ($2 ~ /^\[/) {
                    for (; n <= NF; ++n) {
                        option = $n
                        gsub(/[][]/, "", option)
                        if (option ~ /^signed-by=/) signed = substr(option, 11)
                        if ($n ~ /\]$/) { ++n; break }
                    }
                }
                if ($(n + 1) == suite) { print $n; print signed; found = 1; exit }
            }
            END { exit found ? 0 : 1 }
        ' "$file" && return 0
    done
    return 1
}

# True when some enabled source of the machine already offers the suite.
suite_is_configured() {
    debian_source_of_suite "$1" >/dev/null
}

# Adds the release's backports suite, from the mirror and with the keyring
# of the machine's own source for the release.
add_backports_source() {
    local codename=$1 source uri signed
    suite_is_configured "$codename-backports" && return 0
    if ! source=$(debian_source_of_suite "$codename"); then
        echo "install-deps: no apt source for $codename in $apt_sources_list or $apt_sources_dir, so no mirror to take $codename-backports from" >&2
        exit 1
    fi
    uri=$(sed -n 1p <<<"$source")
    signed=$(sed -n '2,$p' <<<"$source")
    {
        echo "Types: deb"
        echo "URIs: $uri"
        echo "Suites: $codename-backports"
        echo "Components: main"
        [ -z "$signed" ] || echo "Signed-By: $signed"
    } | run_quietly "adding $codename-backports to the apt sources" \
        as_root tee "$apt_sources_dir/$codename-backports.sources"
}

# The path of the emulator on PATH, links followed (empty if there is none).
qemu_path() {
    local found
    found=$(command -v qemu-i386-static) || return 0
    readlink -f "$found"
}

# Debian's qemu-user-static, 8 or later: on Debian 12 from bookworm-backports
# (its own 7.2 cannot run Wine), on later releases their own.
install_qemu() {
    local codename target=()
    codename=$(os_codename)
    if [ "$codename" = bookworm ]; then
        add_backports_source "$codename"
        target=(-t "$codename-backports")
    fi
    echo "installing qemu-user-static${target:+ from ${target[1]}}"
    run_quietly "apt-get update" as_root apt-get update
    # Recommends would bring systemd into a container that has none.
    run_quietly "installing qemu-user-static" as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${target[@]}" qemu-user-static
    local qemu found
    qemu=$(qemu_path)
    if [ -z "$qemu" ] || ! qemu_is_new_enough "$qemu"; then
        found="not on PATH"
        [ -z "$qemu" ] || found="version $(qemu_major_version "$qemu") at $qemu"
        echo "install-deps: qemu-user-static installed, but qemu-i386-static is $found; 32-bit Wine needs version $qemu_least_major or later" >&2
        exit 1
    fi
}

# Registers the emulator for 32-bit ELF files, in place of any entry before.
register_qemu() {
    local interpreter=$1
    if ! mountpoint -q "$binfmt_dir"; then
        run_quietly "mounting binfmt_misc on $binfmt_dir" as_root mount -t binfmt_misc binfmt_misc "$binfmt_dir"
    fi
    # An entry made with F keeps the qemu it opened then, whatever is
    # installed since: it goes, and the new one opens the qemu of now.
    if [ -e "$binfmt_dir/$binfmt_entry" ]; then
        echo -1 | run_quietly "removing the old $binfmt_entry entry of binfmt_misc" \
            as_root tee "$binfmt_dir/$binfmt_entry"
    fi
    printf '%s' ":$binfmt_entry:M::$binfmt_magic:$binfmt_mask:$interpreter:$binfmt_flags" |
        run_quietly "registering $interpreter for 32-bit programs in binfmt_misc" as_root tee "$binfmt_dir/register"
}

announce_emulation() {
    echo "32-bit programs run through qemu's i386 emulator on this machine ($(registered_interpreter)), several times slower than natively"
}

# Makes 32-bit programs (32-bit Wine among them) run here. Where the kernel
# runs them, nothing is done; otherwise qemu is installed and registered,
# and a line says so.
provide_i386_execution() {
    local state
    state=$(i386_execution)
    case $state in
        native) return 0 ;;
        emulated) announce_emulation; return 0 ;;
    esac
    if [ "$state" = missing ]; then
        require_root_for "this machine's kernel runs no 32-bit x86 programs ($i386_loader does not start), so qemu's i386 emulator must be installed and registered for them"
    else
        require_root_for "the emulator registered for 32-bit programs ($(registered_interpreter)) is older than qemu $qemu_least_major or does not run them"
    fi
    local qemu
    qemu=$(qemu_path)
    if [ -z "$qemu" ] || ! qemu_is_new_enough "$qemu"; then
        install_qemu
        qemu=$(qemu_path)
    fi
    register_qemu "$qemu"
    if ! i386_programs_run; then
        echo "install-deps: registered $qemu for 32-bit programs, but $i386_loader still does not start:" >&2
        "$i386_loader" --version 2>&1 | sed 's/^/    /' >&2 || true
        exit 1
    fi
    announce_emulation
}
