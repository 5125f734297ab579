#!/usr/bin/env bash
# The layering check on a small tree: an include up a layer (found through a flat spelling), one
# across (through "..") and one across in angle brackets, each reported with file and line; includes down, within a layer,
# of system or unknown headers, and from tests pass. Then the repository itself passes.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=$here/../../../tools/check-layers.sh

output=$("$check" "$here/fixture" 2>&1)
status=$?
expected='low/calls_up.cpp:2: includes "up.h" from high/, which low/ may not include
side/across.cpp:1: includes "../high/top.h" from high/, which side/ may not include
side/angle.cpp:3: includes <high/top.h> from high/, which side/ may not include
check-layers: 3 include(s) cross or go up a layer (layer table: README.md)'
if [[ $status -ne 1 || $output != "$expected" ]]; then
    printf 'the fixture tree: status %s, output:\n%s\nexpected status 1 and:\n%s\n' \
        "$status" "$output" "$expected"
    exit 1
fi

"$check" "$here/../../.." || { echo "the repository breaks its own layer table"; exit 1; }
