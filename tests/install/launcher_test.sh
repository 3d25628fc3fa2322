#!/bin/sh
# The installed game, as a player meets it: cmake --install into a temporary
# prefix (with DESTDIR), then the installed launcher with a temporary home,
# under SDL's dummy drivers. The dummy video driver sends no key presses,
# but SDL turns SIGTERM into a quit request, which the game honours in an
# orderly way (it saves, and exits with status 0).
#
#   launcher_test.sh CMAKE BUILD_DIR SOURCE_DIR CASE
set -u

cmake=$1 build=$2 source=$3 case=$4
export LC_ALL=C  # the messages compared below are the untranslated ones

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kovrin-install-XXXXXX") || exit 1
chmod 755 "$tmp"  # a player without rights must still reach the installed game
cleanup() {
    status=$?
    [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
    # the game, the launcher's child, would run on without it
    [ -n "${pid:-}" ] && [ -n "${gamepid:-}" ] && kill -KILL "$gamepid" 2>/dev/null
    if [ $status -eq 0 ]; then rm -rf "$tmp"; else echo "kept the test's files in $tmp"; fi
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Installs the build under $1 (as DESTDIR, prefix /usr); the prefix is $1/usr.
# With KOVRIN_TEST_DEB naming a Debian package, its files are unpacked there
# instead, so the packaged game is tried the same way.
install_into() {
    if [ -n "${KOVRIN_TEST_DEB:-}" ]; then
        dpkg-deb -x "$KOVRIN_TEST_DEB" "$1" || fail "cannot unpack $KOVRIN_TEST_DEB"
        return
    fi
    DESTDIR=$1 "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 ||
        fail "cmake --install failed: $(cat "$tmp/install.log")"
}

# Every path under $1 with its kind, size, mode and time of change: two equal
# listings mean nothing was written there.
snapshot() { find "$1" -printf '%P %y %s %m %T@ %l\n' | sort; }

# The player: a home of their own and none of the settings that would change
# what the launcher does.
player() {
    HOME=$1
    export HOME
    unset XDG_DATA_HOME KOVRIN_SCALE SDL12COMPAT_WINDOW_SCALING SDL12COMPAT_SCALE_METHOD
    # nor a desktop that would show a failed start
    unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP
}

# The process running the program $2 whose parent is $1, if any.
child_running() {
    for proc in /proc/[0-9]*; do
        [ "$(awk '{ print $4 }' "$proc/stat" 2>/dev/null)" = "$1" ] &&
            [ "$(readlink "$proc/exe" 2>/dev/null)" = "$2" ] && echo "${proc#/proc/}" && return
    done
}

# Starts the launcher $1 with the arguments that follow, in the background
# ($pid), and waits until it has started the game ($game, its child:
# $gamepid) and SDL listens for SIGTERM there.
start() {
    launcher=$1
    shift
    game=$(dirname "$(dirname "$launcher")")/lib/games/kovrin/kovrin
    "$launcher" "$@" >"$tmp/game.log" 2>&1 &
    pid=$!
    tries=0
    while :; do
        kill -0 "$pid" 2>/dev/null || fail "the game ended at once: $(cat "$tmp/game.log")"
        gamepid=$(child_running "$pid" "$game")
        if [ -n "$gamepid" ]; then
            caught=$(awk '/^SigCgt/ { print $2 }' "/proc/$gamepid/status" 2>/dev/null)
            [ -n "$caught" ] && [ $((0x$caught >> 14 & 1)) -eq 1 ] && break  # SIGTERM is 15
        fi
        tries=$((tries + 1))
        [ $tries -lt 400 ] || fail "the game did not start within 20 s"
        sleep 0.05
    done
}

# One entry of the running game's environment ("" when it has none).
game_env() { tr '\0' '\n' <"/proc/$gamepid/environ" | sed -n "s/^$1=//p"; }

# Asks the game to quit, through the launcher as a logout does, and
# expects an orderly end with status 0 from both.
quit() {
    for _ in 1 2; do
        kill -TERM "$pid" 2>/dev/null
        tries=0
        while kill -0 "$pid" 2>/dev/null && [ $tries -lt 100 ]; do
            sleep 0.05
            tries=$((tries + 1))
        done
        kill -0 "$pid" 2>/dev/null || break
        echo "note: the game still runs 5 s after SIGTERM; sending it again"
    done
    kill -0 "$pid" 2>/dev/null && fail "the game did not quit on SIGTERM"
    wait "$pid"
    status=$?
    pid=
    [ $status -eq 0 ] || fail "the game ended with status $status: $(cat "$tmp/game.log")"
    [ "$(readlink "/proc/$gamepid/exe" 2>/dev/null)" != "$game" ] || fail "the launcher ended, the game runs on"
}

word() { od -An -t d4 --endian=little -j $(($2 * 4)) -N 4 "$1" | tr -d ' '; }

# The launcher's tools and dialog stand-ins for the dialog cases: stand-ins
# on PATH record how they were called, each argument in brackets and then
# their standard input; they also write on both streams and die of
# SIGKILL, which must change neither our output nor the status.
make_stand_ins() {
    # The launcher's tools and no dialog program: the machine may have a
    # real one beside them. A display nobody serves (no server of this
    # machine has its socket or its lock file).
    dead=''
    for n in $(seq 600 699); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { dead=:$n; break; }
    done
    [ -n "$dead" ] || fail "no free display number"

    mkdir "$tmp/tools"
    for tool in dirname readlink mkdir ln sed cat mktemp rm; do
        ln -s "$(command -v "$tool")" "$tmp/tools/$tool" || fail "no $tool here"
    done
    timeout=$(command -v timeout) script=$(command -v script)
    [ -n "$script" ] || fail "script (util-linux) is missing"
    cat >"$tmp/stand-in" <<'STAND_IN'
#!/bin/sh
{
    echo "${0##*/}"
    for arg; do printf '[%s]\n' "$arg"; done
    echo stdin:
    cat
} >>"$KOVRIN_TEST_CALLS"
echo "to stdout"
echo "to stderr" >&2
kill -KILL $$
STAND_IN
    chmod +x "$tmp/stand-in"
    export KOVRIN_TEST_CALLS="$tmp/calls"
}

# Runs the launcher with the stand-ins $1 (a,b,... or none) on PATH, a
# display $2 (x, wayland, both, none, or dead: X's, a display nobody
# serves) and the desktop $3 (- for none):
# without a terminal, or with $4, the command script runs in one.
launch() {
    rm -rf "$tmp/calls" "$tmp/dialogs"
    mkdir "$tmp/dialogs"
    for prog in $(echo "$1" | tr , ' '); do
        [ "$prog" = none ] || ln -s ../stand-in "$tmp/dialogs/$prog"
    done
    (
        # shellcheck disable=SC2030 # the launcher's PATH, for this run alone
        PATH=$tmp/dialogs:$tmp/tools
        case $2 in x | both) export DISPLAY=:97 ;; dead) export DISPLAY="$dead" ;; esac
        case $2 in wayland | both) export WAYLAND_DISPLAY=wayland-97 ;; esac
        [ "$3" = - ] || export XDG_CURRENT_DESKTOP="$3"
        if [ -z "${4:-}" ]; then
            exec "$timeout" 20 "$launcher" </dev/null >"$tmp/out" 2>"$tmp/err"
        fi
        SHELL=/bin/sh KL=$launcher KE=$tmp/err exec "$timeout" 20 "$script" -qec "$4" /dev/null \
            </dev/null >"$tmp/out" 2>&1
    )
}

case $case in
first_start)
    install_into "$tmp/dest"
    prefix=$tmp/dest/usr
    for f in games/kovrin lib/games/kovrin/kovrin lib/games/kovrin/kovrin-gp2x \
        share/games/kovrin/image/color.bmp share/games/kovrin/sound/bgm/01.ogg \
        share/applications/org.example.kovrin.desktop share/metainfo/org.example.kovrin.metainfo.xml \
        share/icons/hicolor/48x48/apps/kovrin.png \
        share/man/man6/kovrin.6.gz share/doc/kovrin/copyright; do
        [ -f "$prefix/$f" ] || fail "not installed: $f"
    done
    [ -x "$prefix/games/kovrin" ] || fail "the launcher cannot be run"
    [ -e "$prefix/share/games/kovrin/save" ] && fail "save/ belongs to the player, not the installed tree"
    before=$(snapshot "$tmp/dest")

    mkdir "$tmp/home"
    player "$tmp/home"
    run=$HOME/.local/share/kovrin
    start "$prefix/games/kovrin"
    [ "$(readlink "/proc/$gamepid/cwd")" = "$run" ] || fail "the game runs in $(readlink "/proc/$gamepid/cwd"), not $run"
    [ "$(game_env SDL12COMPAT_SCALE_METHOD)" = nearest ] || fail "pixels are not kept sharp"
    scale=$(game_env SDL12COMPAT_WINDOW_SCALING)
    [ "${scale:-0}" -ge 2 ] || fail "the window is not enlarged (factor '$scale')"
    quit

    [ "$(wc -c <"$run/save/config")" -eq 4096 ] || fail "no settings file in the player's folder"
    [ -d "$run/replay/0" ] || fail "no replay folder"
    [ "$(readlink "$run/image")" = "$prefix/share/games/kovrin/image" ] || fail "image/ does not reach the installed pictures"
    [ "$(readlink "$run/sound")" = "$prefix/share/games/kovrin/sound" ] || fail "sound/ does not reach the installed sounds"
    [ "$(cd "$run" && echo *)" = "image replay save sound" ] || fail "unexpected files: $(cd "$run" && echo *)"
    [ "$(snapshot "$tmp/dest")" = "$before" ] || fail "the game wrote into the installed tree"
    ;;

second_start)
    install_into "$tmp/dest"
    launcher=$tmp/dest/usr/games/kovrin
    mkdir "$tmp/home"
    player "$tmp/home"
    run=$HOME/.local/share/kovrin
    start "$launcher"
    quit
    # The player's own files: a volume of 70, the debug switch, a replay.
    printf '\106\000\000\000' | dd of="$run/save/config" bs=1 seek=240 conv=notrunc 2>/dev/null
    echo DebugDisp=1 >"$run/debug.txt"
    echo mine >"$run/replay/0/replay_data_j0.dat"
    start "$launcher"
    quit
    [ "$(word "$run/save/config" 60)" = 70 ] || fail "the player's volume was lost: $(word "$run/save/config" 60)"
    [ "$(cat "$run/debug.txt")" = DebugDisp=1 ] || fail "debug.txt changed"
    [ "$(cat "$run/replay/0/replay_data_j0.dat")" = mine ] || fail "the replay changed"

    # The game installed elsewhere since (an update): the links follow it,
    # and the player's files stay.
    install_into "$tmp/moved"
    before=$(snapshot "$tmp/dest")
    start "$tmp/moved/usr/games/kovrin"
    quit
    [ "$(readlink "$run/image")" = "$tmp/moved/usr/share/games/kovrin/image" ] || fail "image/ still points at the old install"
    [ "$(readlink "$run/sound")" = "$tmp/moved/usr/share/games/kovrin/sound" ] || fail "sound/ still points at the old install"
    [ "$(word "$run/save/config" 60)" = 70 ] || fail "the player's volume was lost after the update"
    [ "$(snapshot "$tmp/dest")" = "$before" ] || fail "relinking wrote into the old install"
    ;;

choices)
    install_into "$tmp/dest"
    launcher=$tmp/dest/usr/games/kovrin
    mkdir "$tmp/home"
    player "$tmp/home"
    # Arguments go to the game as they are (any argument: full screen), and
    # a full screen is not a window to enlarge.
    start "$launcher" --fullscreen "two words"
    [ "$(tr '\0' '|' <"/proc/$gamepid/cmdline")" = "$tmp/dest/usr/lib/games/kovrin/kovrin|--fullscreen|two words|" ] ||
        fail "arguments not passed on: $(tr '\0' '|' <"/proc/$gamepid/cmdline")"
    [ -z "$(game_env SDL12COMPAT_WINDOW_SCALING)" ] || fail "full screen should not ask for an enlarged window"
    quit
    # XDG_DATA_HOME moves the player's folder; KOVRIN_SCALE picks the factor.
    export XDG_DATA_HOME="$tmp/data" KOVRIN_SCALE=3
    start "$launcher"
    [ "$(readlink "/proc/$gamepid/cwd")" = "$tmp/data/kovrin" ] || fail "XDG_DATA_HOME is not used"
    [ "$(game_env SDL12COMPAT_WINDOW_SCALING)" = 3 ] || fail "KOVRIN_SCALE=3 is not used"
    quit
    [ -f "$tmp/data/kovrin/save/config" ] || fail "nothing saved under XDG_DATA_HOME"
    # A relative XDG_DATA_HOME is not one (the XDG rule): the home is used.
    export XDG_DATA_HOME=relative
    unset KOVRIN_SCALE
    start "$launcher"
    [ "$(readlink "/proc/$gamepid/cwd")" = "$HOME/.local/share/kovrin" ] || fail "a relative XDG_DATA_HOME was used"
    quit
    unset XDG_DATA_HOME
    # A relative HOME is the folder of that name where the launcher starts,
    # even with CDPATH naming another folder that has the same path in it.
    mkdir -p "$tmp/start/rel" "$tmp/decoy/rel/.local/share/kovrin"
    cd "$tmp/start" || fail "cannot enter $tmp/start"
    HOME=rel CDPATH=$tmp/decoy
    export CDPATH
    start "$launcher"
    [ "$(readlink "/proc/$gamepid/cwd")" = "$tmp/start/rel/.local/share/kovrin" ] ||
        fail "the game runs in $(readlink "/proc/$gamepid/cwd") with a relative HOME and CDPATH"
    quit
    [ -f "$tmp/start/rel/.local/share/kovrin/save/config" ] || fail "nothing saved in the relative HOME"
    [ -z "$(ls -A "$tmp/decoy/rel/.local/share/kovrin")" ] || fail "the game wrote into CDPATH's folder"
    cd / && unset CDPATH
    player "$tmp/home"
    for bad in 0 abc 2x 100 -1; do
        KOVRIN_SCALE=$bad timeout 20 "$launcher" >"$tmp/out" 2>&1
        status=$?
        [ $status -eq 2 ] || fail "KOVRIN_SCALE=$bad gave status $status"
        grep -q "KOVRIN_SCALE must be a whole number" "$tmp/out" || fail "no clear message for KOVRIN_SCALE=$bad: $(cat "$tmp/out")"
    done
    ;;

unwritable_home)
    install_into "$tmp/dest"
    launcher=$tmp/dest/usr/games/kovrin
    before=$(snapshot "$tmp/dest")
    # A home that is not a folder at all (this fails for root as well).
    echo "not a folder" >"$tmp/home-file"
    player "$tmp/home-file"
    timeout 20 "$launcher" >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ $status -ne 0 ] || fail "the launcher succeeded without a folder"
    [ "$(cat "$tmp/err")" = "kovrin: cannot make your folder $tmp/home-file/.local/share/kovrin: Not a directory" ] ||
        fail "unclear message: $(cat "$tmp/err")"
    [ -s "$tmp/out" ] && fail "the game was started"

    # Homes without write rights, tried as a player who has none: root may
    # write anywhere, so the test takes the rights of user nobody then.
    as_player() { timeout 20 "$launcher"; }
    mkdir -p "$tmp/locked" "$tmp/nosave/.local/share/kovrin/save" "$tmp/nosave/.local/share/kovrin/replay/0"
    if [ "$(id -u)" -eq 0 ]; then
        as_player() {
            timeout 20 setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- \
                env HOME="$HOME" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$launcher"
        }
        chown -R nobody "$tmp/nosave"
    fi
    chmod 555 "$tmp/locked" "$tmp/nosave/.local/share/kovrin/save"
    for home in locked nosave; do
        player "$tmp/$home"
        as_player >"$tmp/out" 2>"$tmp/err"
        status=$?
        [ $status -eq 1 ] || fail "home '$home': status $status"
        case $home in
        locked) want="kovrin: cannot make your folder $tmp/locked/.local/share/kovrin: Permission denied" ;;
        nosave) want="kovrin: cannot write in $tmp/nosave/.local/share/kovrin/save: permission denied" ;;
        esac
        [ "$(cat "$tmp/err")" = "$want" ] || fail "home '$home': unclear message: $(cat "$tmp/err")"
    done
    [ -z "$(ls -A "$tmp/locked")" ] || fail "something was made in the locked home"
    [ "$(snapshot "$tmp/dest")" = "$before" ] || fail "the launcher wrote into the installed tree"
    ;;

failed_start_dialog)
    # Started without a terminal (as from a desktop's menu), a launcher that
    # cannot start the game shows why in the desktop's dialog program too.
    # Stand-ins on PATH record how they were called, each argument in
    # brackets and then their standard input; they also write on both
    # streams and die of SIGKILL, which must change neither our output nor
    # the status. The home, a plain file so that the start fails, is named
    # with markup, an option, an ampersand, a quote, a command and a
    # backslash.
    install_into "$tmp/dest"
    launcher=$tmp/dest/usr/games/kovrin
    # shellcheck disable=SC2016 # a name, not a command
    home=$tmp/'<b>-x &'\''$(id)\n'
    echo "not a folder" >"$home"
    player "$home"
    said="kovrin: cannot make your folder $home/.local/share/kovrin: Not a directory"
    first="kovrin could not start."
    text="$first
cannot make your folder $home/.local/share/kovrin: Not a directory"
    # A notification's body is markup; zenity, told so, shows the text as
    # it is, the backslash too.
    body="cannot make your folder $tmp/&lt;b&gt;-x &amp;'\$(id)\\n/.local/share/kovrin: Not a directory"
    called_as() {
        case $1 in
        zenity) printf '%s\n' zenity '[--error]' '[--no-markup]' '[--title=kovrin]' "[--text=$text]" stdin: ;;
        kdialog) printf '%s\n' kdialog '[--title]' '[kovrin]' '[--error]' "[$text]" stdin: ;;
        xmessage) printf '%s\n' xmessage '[-title]' '[kovrin]' '[-center]' '[-file]' '[-]' stdin: "$text" ;;
        notify-send)
            printf '%s\n' notify-send '[--app-name=kovrin]' '[--icon=dialog-error]' '[--urgency=critical]' '[--]' \
                "[$first]" "[$body]" stdin:
            ;;
        esac
    }
    make_stand_ins
    while read -r progs display desktop want; do
        row="$progs on PATH, display $display, desktop $desktop"
        launch "$progs" "$display" "$desktop"
        status=$?
        [ $status -eq 1 ] || fail "$row: status $status"
        [ "$(cat "$tmp/err")" = "$said" ] || fail "$row: standard error holds: $(cat "$tmp/err")"
        [ -s "$tmp/out" ] && fail "$row: standard output holds: $(cat "$tmp/out")"
        if [ "$want" = none ]; then
            [ -e "$tmp/calls" ] && fail "$row: a dialog was shown: $(cat "$tmp/calls")"
        else
            [ "$(cat "$tmp/calls" 2>/dev/null)" = "$(called_as "$want")" ] ||
                fail "$row: $want was not called once as expected; the calls: $(cat "$tmp/calls" 2>/dev/null)"
        fi
    done <<'ROWS'
zenity                              x       -               zenity
kdialog                             x       -               kdialog
xmessage                            x       -               xmessage
notify-send                         x       -               notify-send
zenity,kdialog,xmessage,notify-send both    GNOME           zenity
kdialog,xmessage,notify-send        x       -               kdialog
zenity,kdialog,xmessage,notify-send wayland X-Generic:KDE   kdialog
xmessage,notify-send                wayland -               notify-send
none                                both    -               none
zenity,kdialog,xmessage,notify-send none    KDE             none
ROWS
    # From a terminal the message is seen there, and no dialog comes,
    # whether the terminal is standard input (standard error into a file)
    # or standard error.
    # shellcheck disable=SC2016 # the command's variables are script's shell's
    for cmd in '"$KL" 2>"$KE"' '"$KL" </dev/null'; do
        rm -f "$tmp/err"
        launch zenity,kdialog,xmessage,notify-send both - "$cmd"
        status=$?
        [ $status -eq 1 ] || fail "in a terminal ($cmd): status $status"
        [ -e "$tmp/calls" ] && fail "in a terminal ($cmd): a dialog was shown: $(cat "$tmp/calls")"
        cat "$tmp/out" "$tmp/err" 2>/dev/null | grep -qF -- "$said" ||
            fail "in a terminal ($cmd): no message: $(cat "$tmp/out")"
    done
    # A bad KOVRIN_SCALE is told the same way, with its own status.
    mkdir "$tmp/home"
    player "$tmp/home"
    KOVRIN_SCALE=0x9
    export KOVRIN_SCALE
    launch kdialog x -
    status=$?
    [ $status -eq 2 ] || fail "KOVRIN_SCALE=0x9: status $status"
    [ "$(cat "$tmp/err")" = 'kovrin: KOVRIN_SCALE must be a whole number from 1 to 99, not "0x9"' ] ||
        fail "KOVRIN_SCALE=0x9: standard error holds: $(cat "$tmp/err")"
    [ "$(cat "$tmp/calls" 2>/dev/null)" = "$(printf '%s\n' kdialog '[--title]' '[kovrin]' '[--error]' \
        "[$first" 'KOVRIN_SCALE must be a whole number from 1 to 99, not "0x9"]' stdin:)" ] ||
        fail "KOVRIN_SCALE=0x9: the dialog was not called as expected: $(cat "$tmp/calls" 2>/dev/null)"
    ;;

game_failure_dialog)
    # Started as a desktop's menu starts it (no terminal), the launcher
    # shows a start that fails in the game program itself in the dialog
    # too: the game's own line, or for a game that ends with status 1 and
    # says nothing, the launcher's plain reason; the status is the game's.
    # A game that ran (and quit, or was killed) brings no dialog.
    install_into "$tmp/dest"
    launcher=$tmp/dest/usr/games/kovrin
    game=$tmp/dest/usr/lib/games/kovrin/kovrin
    mkdir "$tmp/home" "$tmp/runtime"
    player "$tmp/home"
    # No Wayland compositor of this machine's either.
    XDG_RUNTIME_DIR=$tmp/runtime
    export XDG_RUNTIME_DIR
    make_stand_ins
    first="kovrin could not start."
    # The game's own reason, the line on standard error that says it.
    game_line() { awk -v start="$1" 'index($0, start) == 1' "$tmp/err"; }
    for row in "no video driver asked for" "X asked for" "a program that cannot run"; do
        case $row in
        "no video driver asked for") unset SDL_VIDEODRIVER ;;
        "X asked for") SDL_VIDEODRIVER=x11 && export SDL_VIDEODRIVER ;;
        *)
            # A game program whose library is missing, as the loader says.
            mv "$game" "$game.real"
            printf '#!/bin/sh\necho "%s: error while loading shared libraries: libSDL_gfx.so.15" >&2\nexit 127\n' \
                "$game" >"$game"
            chmod 755 "$game"
            ;;
        esac
        launch zenity dead -
        status=$?
        case $row in
        "no video driver asked for") want=1 reason=$(game_line "Couldn't set video mode: ") ;;
        "X asked for")
            want=1 reason="the display could not be opened"
            grep -qx "kovrin: $reason" "$tmp/err" || fail "$row: the launcher did not say why: $(cat "$tmp/err")"
            ;;
        *) want=127 reason=$(game_line "$game: error while loading") ;;
        esac
        [ $status -eq "$want" ] || fail "$row: status $status, not $want: $(cat "$tmp/err")"
        [ -n "$reason" ] || fail "$row: the game said nothing: $(cat "$tmp/err")"
        [ "$(cat "$tmp/calls" 2>/dev/null)" = "$(printf '%s\n' zenity '[--error]' '[--no-markup]' '[--title=kovrin]' \
            "[--text=$first" "$reason]" stdin:)" ] ||
            fail "$row: the dialog was not called with '$reason': $(cat "$tmp/calls" 2>/dev/null)"
        # From a terminal the same failure is seen there, with no dialog.
        # shellcheck disable=SC2016 # the command's variables are script's shell's
        launch zenity dead - '"$KL"'
        status=$?
        [ $status -eq "$want" ] || fail "$row, in a terminal: status $status, not $want"
        [ -e "$tmp/calls" ] && fail "$row, in a terminal: a dialog was shown: $(cat "$tmp/calls")"
        grep -qF -- "$reason" "$tmp/out" || fail "$row, in a terminal: no '$reason' there: $(cat "$tmp/out")"
    done
    mv "$game.real" "$game"
    # Started with no standard input at all, the launcher still runs the
    # game (with /dev/null), and speaks for it.
    status=0
    SDL_VIDEODRIVER=x11 DISPLAY=$dead "$timeout" 20 "$launcher" <&- >"$tmp/out" 2>"$tmp/err" || status=$?
    { [ $status -eq 1 ] && grep -qx "kovrin: the display could not be opened" "$tmp/err"; } ||
        fail "no standard input: status $status: $(cat "$tmp/err")"
    # A game that plays: quit with SIGTERM through the launcher (status 0),
    # then one killed in the middle (status 137, the signal's): neither is
    # a failed start.
    # shellcheck disable=SC2031 # launch set a PATH of its own in a subshell
    SDL_VIDEODRIVER=dummy DISPLAY=$dead PATH=$tmp/dialogs:$PATH
    export SDL_VIDEODRIVER DISPLAY
    rm -f "$tmp/calls"
    start "$launcher"
    quit
    start "$launcher"
    kill -KILL "$gamepid"
    wait "$pid"
    status=$?
    pid=
    [ $status -eq 137 ] || fail "a game killed by SIGKILL: the launcher's status is $status, not 137"
    [ -e "$tmp/calls" ] && fail "a game that played brought a dialog: $(cat "$tmp/calls")"
    ;;

desktop_entry)
    install_into "$tmp/dest"
    prefix=$tmp/dest/usr
    entry=$prefix/share/applications/org.example.kovrin.desktop
    command -v desktop-file-validate >/dev/null ||
        fail "desktop-file-validate is missing (scripts/install-deps installs it)"
    desktop-file-validate "$entry" || fail "the desktop entry does not validate"
    # What a desktop runs and shows: the installed launcher, by its full path
    # (the install's prefix is /usr, staged under DESTDIR), and the icons.
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    { [ "$program" = /usr/games/kovrin ] && [ -x "$tmp/dest$program" ]; } ||
        fail "Exec=$program does not name the installed launcher"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    for size in 16 24 32 48 64 128 256; do
        png=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
        [ -f "$png" ] || fail "no ${size}x$size icon '$icon'"
        # width and height from the PNG header, big-endian at bytes 16 and 20
        dims=$(od -An -t u1 -j 16 -N 8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
        [ "$dims" = "${size}x$size" ] || fail "the ${size}x$size icon is $dims"
    done
    ;;

options)
    install_into "$tmp/dest"
    launcher=$tmp/dest/usr/games/kovrin
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    [ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
    mkdir "$tmp/home"
    player "$tmp/home"
    # --help and --version answer on standard output and start nothing: no
    # player's folder, no game, whatever else stands beside them.
    for args in --version "--fullscreen --version" --help "x --help --version"; do
        # shellcheck disable=SC2086
        timeout 20 "$launcher" $args >"$tmp/out" 2>"$tmp/err"
        status=$?
        [ $status -eq 0 ] || fail "kovrin $args: status $status"
        [ -s "$tmp/err" ] && fail "kovrin $args wrote to standard error: $(cat "$tmp/err")"
        [ -z "$(ls -A "$tmp/home")" ] || fail "kovrin $args made files in the home: $(ls -A "$tmp/home")"
        case $args in
        *--help*)
            [ "$(head -n 1 "$tmp/out")" = "Usage: kovrin [ARGUMENT...]" ] || fail "kovrin $args: $(head -n 1 "$tmp/out")"
            # The help names the folder as a reader would type it.
            # shellcheck disable=SC2088
            for want in KOVRIN_SCALE "~/.local/share/kovrin" "man 6 kovrin" --version; do
                grep -qF -- "$want" "$tmp/out" || fail "kovrin $args does not mention $want"
            done
            ;;
        *)
            [ "$(head -n 1 "$tmp/out")" = "kovrin $version" ] || fail "kovrin $args: '$(head -n 1 "$tmp/out")', not 'kovrin $version'"
            grep -q "MIT" "$tmp/out" || fail "kovrin $args names no licence"
            ;;
        esac
    done
    # After "--" they are the game's arguments, passed on like any other.
    start "$launcher" -- --version
    [ "$(tr '\0' '|' <"/proc/$gamepid/cmdline")" = "$tmp/dest/usr/lib/games/kovrin/kovrin|--|--version|" ] ||
        fail "arguments after -- not passed on: $(tr '\0' '|' <"/proc/$gamepid/cmdline")"
    quit
    # The manual page carries the same version.
    zcat "$tmp/dest/usr/share/man/man6/kovrin.6.gz" | grep -q "^\.TH KOVRIN 6 [0-9-]* \"kovrin $version\"" ||
        fail "the manual page does not name version $version: $(zcat "$tmp/dest/usr/share/man/man6/kovrin.6.gz" | head -n 1)"
    ;;

licence)
    # The installed copyright file is in Debian's machine-readable format and
    # grants exactly the licence of LICENSE, to the same holders.
    install_into "$tmp/dest"
    copyright=$tmp/dest/usr/share/doc/kovrin/copyright
    [ -f "$copyright" ] || fail "no copyright file installed"
    head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
        fail "the copyright file is not in the machine-readable format"
    # The licence that covers every file.
    awk '/^Files: \*$/ { f = 1 } f && /^License:/ { print $2; exit }' "$copyright" >"$tmp/files-licence"
    [ "$(cat "$tmp/files-licence")" = MIT ] || fail "Files: * is under '$(cat "$tmp/files-licence")', not MIT"
    awk '/^Files: \*$/ { f = 1 } f && /^Copyright:/ { sub(/^Copyright: /, ""); print; exit }' "$copyright" >"$tmp/holders"
    grep -qx "Copyright (c) $(cat "$tmp/holders")" "$source/LICENSE" ||
        fail "LICENSE does not name the holders '$(cat "$tmp/holders")'"
    # The stand-alone MIT paragraph, unfolded (" ." is an empty line), is
    # LICENSE's text after its title and copyright line.
    awk 'p && /^[^ ]/ { exit } p { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
        /^License: MIT$/ && !/^Files/ { if (seen++) p = 1 }' "$copyright" >"$tmp/granted"
    [ -s "$tmp/granted" ] || fail "the copyright file has no text for the MIT licence"
    sed '1,/^Copyright (c)/d' "$source/LICENSE" | sed '1{/^$/d}' >"$tmp/licence"
    diff -u "$tmp/licence" "$tmp/granted" || fail "the copyright file's MIT text differs from LICENSE"
    grep -q '^MIT License$' "$source/LICENSE" || fail "LICENSE is not the MIT licence"
    ;;

icons)
    # The committed icons are what the asset generator draws.
    "$build/tools/kovrin-assetgen" --icons "$tmp/icons" || fail "the generator failed"
    diff -r "$source/dist/icons" "$tmp/icons" || fail "dist/icons differs from what the generator draws"
    ;;

*)
    fail "no such case: $case"
    ;;
esac
echo "$case: passed"
