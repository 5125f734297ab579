#!/usr/bin/env bash
# Checks every #include "..." and #include <...> against the layer table in README.md: a file may include its own
# layer and the layers its row lists under "May include", nothing else (so nothing across or up).
#   tools/check-layers.sh [ROOT]     ROOT defaults to the repository this script is in
# The table is the one whose header starts "| Folder |"; a row names one or more folders in
# backticks in its first column and the layers it may include in its last ("any": every layer).
# An include is resolved as the compiler would find it: beside the including file, from the
# root, from a layer's folder (flat spellings) or from the folder above one (prefixed ones).
# Includes that resolve to no file of the tree (system and generated headers) are not checked.
set -uo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd) || exit 2
readme=$root/README.md
[[ -f $readme ]] || { echo "check-layers: no README.md in $root" >&2; exit 2; }

folders=()              # every layer folder, e.g. "ui/model/"
declare -A allowed=()   # folder -> " folder folder ... " or " any "

in_table=0
while IFS= read -r line; do
    if ((!in_table)); then
        [[ $line == '| Folder |'* ]] && in_table=1
        continue
    fi
    [[ $line == '|'* ]] || break
    [[ $line =~ ^\|[-\ |]+$ ]] && continue # the separator row
    first=${line#|}
    first=${first%%|*}
    last=${line%|}
    last=${last##*|}
    may=" "
    if [[ $last == *any* ]]; then
        may=" any "
    else
        while [[ $last =~ \`([^\`]+)\` ]]; do
            may+="${BASH_REMATCH[1]} "
            last=${last#*"${BASH_REMATCH[0]}"}
        done
    fi
    while [[ $first =~ \`([^\`]+/)\` ]]; do
        folders+=("${BASH_REMATCH[1]}")
        allowed[${BASH_REMATCH[1]}]=$may
        first=${first#*"${BASH_REMATCH[0]}"}
    done
done <"$readme"

((${#folders[@]})) || { echo "check-layers: no layer table (| Folder | ...) in $readme" >&2; exit 2; }

# Sets layer to the layer of a path relative to the root: the longest folder it lies in; empty
# for none.
layer_of() {
    local path=$1 folder
    layer=""
    for folder in "${folders[@]}"; do
        if [[ $path == "$folder"* && ${#folder} -gt ${#layer} ]]; then
            layer=$folder
        fi
    done
}

# Sets target to where an include resolves, relative to the root; empty when it names no file
# of the tree. An empty FROM_DIR (an angle-bracket include) skips the including file's folder.
resolve() {
    local from_dir=$1 name=$2 folder candidate parent
    local candidates=()
    [[ -n $from_dir ]] && candidates+=("$from_dir/$name")
    candidates+=("$name")
    for folder in "${folders[@]}"; do
        parent=${folder%/}
        parent=${parent%/*}
        [[ $parent == "${folder%/}" ]] && parent=.
        candidates+=("$folder$name" "$parent/$name")
    done
    target=""
    for candidate in "${candidates[@]}"; do
        candidate=${candidate#./}
        if [[ -f $root/$candidate ]]; then
            target=$candidate
            # ".." in a spelling: name the file by its real place.
            [[ $target == *..* ]] && target=$(realpath -m --relative-to="$root" "$root/$target")
            return
        fi
    done
}

violations=0
while IFS= read -r -d '' file; do
    relative=${file#"$root"/}
    layer_of "$relative"
    own=$layer
    [[ -n $own ]] || continue
    may=${allowed[$own]}
    [[ $may == " any " ]] && continue
    number=0
    while IFS= read -r line; do
        number=$((number + 1))
        if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            name=${BASH_REMATCH[1]}
            spelled="\"$name\""
            resolve "${relative%/*}" "$name"
        elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            # The compiler looks for <...> in the include folders only, never beside the file.
            name=${BASH_REMATCH[1]}
            spelled="<$name>"
            resolve "" "$name"
        else
            continue
        fi
        [[ -n $target ]] || continue
        layer_of "$target"
        if [[ -z $layer ]]; then
            echo "$relative:$number: includes $spelled ($target), which is in no layer"
        elif [[ $layer != "$own" && $may != *" $layer "* ]]; then
            echo "$relative:$number: includes $spelled from $layer, which $own may not include"
        else
            continue
        fi
        violations=$((violations + 1))
    done <"$file"
done < <(find "$root" \( -name '.git' -o -name 'build*' \) -prune -o \
    -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.in' \) -print0 | sort -z)

if ((violations)); then
    echo "check-layers: $violations include(s) cross or go up a layer (layer table: README.md)" >&2
    exit 1
fi
echo "check-layers: every include keeps to its layer"
