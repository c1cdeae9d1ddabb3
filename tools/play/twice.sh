#!/usr/bin/env bash
# twice.sh PLAYER OUT [SCREENS_DIFF]: runs every script of tools/play/scripts twice with PLAYER, each
# run in a new home folder made the same way, and compares the screenshots of the two runs pixel for
# pixel (screens_diff of the release build unless named). Scripts of a first start run with --fresh;
# the demo on its scene; the others in a home where tour.play stored a consent first (as the tests'
# "consent stored by an earlier run"). Needs the reference server on its default port. Prints each
# picture that differs and the count of identical pictures.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
player=$(realpath "$1")
out=$(realpath -m "$2")
diff=${3:-$here/build/release/tools/play/screens_diff}
scripts=$here/tools/play/scripts

play_in_new_home() {  # run script folder
    local script=$1 dir=$2 home
    home=$(mktemp -d /tmp/nimbleton-twice-home.XXXXXX)
    local -a args=()
    if grep -q '^# start: first-run' "$script"; then
        args=(--fresh)
    elif grep -q '^# start: demo' "$script"; then
        args=(--fresh --scene DemoScene)
    else
        env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" "$player" "$scripts/tour.play" \
            --out "$home/seed" >/dev/null 2>&1
    fi
    (cd "$here" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" "$player" "$script" \
        --out "$dir" "${args[@]}" >"$dir.log" 2>&1)
    rm -rf "$home"
}

same=0
total=0
for script in "$scripts"/*.play; do
    name=$(basename "$script" .play)
    mkdir -p "$out/a/$name" "$out/b/$name"
    play_in_new_home "$script" "$out/a/$name"
    play_in_new_home "$script" "$out/b/$name"
    result=$("$diff" "$out/a/$name" "$out/b/$name")
    echo "$result" | grep -v ' same$' | grep -v 'pictures identical$' | sed "s|^|$name/|"
    read -r s _ t _ <<<"$(echo "$result" | tail -1)"
    same=$((same + s))
    total=$((total + t))
done
echo "$same of $total screenshots identical in two runs"
