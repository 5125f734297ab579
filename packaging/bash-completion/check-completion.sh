#!/usr/bin/env bash
# Completes command lines with the bash completions of comlink-ports, zelt-read and zelt-sim, as
# bash does on Tab, against the programs given:
#   packaging/bash-completion/check-completion.sh COMLINK_PORTS ZELT_READ ZELT_SIM
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
declare -A program=([comlink-ports]=${1:?usage: check-completion.sh COMLINK_PORTS ZELT_READ ZELT_SIM}
                    [zelt-read]=${2:?} [zelt-sim]=${3:?})
failures=0

# expect TOOL "WORDS ..." "EXPECTED ...": completes the last word of WORDS (may be empty).
expect() {
    local tool=$1 line=$2 expected=$3 function
    # shellcheck disable=SC1090
    source "$here/$tool"
    function=$(complete -p "$tool" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    read -ra words <<<"$line"
    [[ $line == *" " || -z $line ]] && words+=("")
    COMP_WORDS=("${program[$tool]}" "${words[@]}")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$function"
    local got="${COMPREPLY[*]}"
    if [[ $got != "$expected" ]]; then
        echo "check-completion: $tool $line<Tab>: got '$got', expected '$expected'" >&2
        failures=$((failures + 1))
    fi
}

expect zelt-read "--inter" "--interval"
expect zelt-read "--format c" "csv"
expect zelt-read "-f " "text csv json"
expect zelt-read "--com 1" "1 10 11 12 13 14 15 16"
expect zelt-read "-i " ""
expect zelt-read "--pl" "--plot"
expect zelt-sim "--hang" "--hangup-after"
expect zelt-sim "--s" "--script --split --silent"
expect zelt-sim "--com 9" "9"
expect comlink-ports "" "list map unmap doctor udev-rule"
expect comlink-ports "u" "unmap udev-rule"
expect comlink-ports "map --sy" "--system"
expect comlink-ports "map 1" "1 10 11 12 13 14 15 16"
expect comlink-ports "map 5 /dev/nonexistent" ""
expect comlink-ports "doctor COM1" "COM1 COM10 COM11 COM12 COM13 COM14 COM15 COM16"
expect comlink-ports "unmap 5 " ""
expect comlink-ports "--vers" "--version"

# Every option a program's --help lists is offered after "-".
for tool in zelt-read zelt-sim; do
    listed=$("${program[$tool]}" --help | sed -n 's/^ \{1,4\}\(-[^ ]*\).*/\1/p' | tr ',' ' ' | xargs)
    [[ -n $listed ]] || { echo "check-completion: $tool --help lists no option" >&2; failures=$((failures + 1)); }
    expect "$tool" "-" "$listed"
done

((failures == 0)) || exit 1
echo "check-completion: every case completes as expected"
