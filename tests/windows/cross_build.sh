#!/usr/bin/env bash
# Cross-builds COMLINK for Windows, packs the ZIP, unpacks it and builds the consumer against it
# with find_package(COMLINK).
#   cross_build.sh ARCH SOURCE OUT     ARCH: x86_64 or i686
# OUT gets build/ (the cross build, with comlink_port_sequence.exe), the ZIP, zip/ (unpacked)
# and consumer/ (comlink_consumer.exe beside comlink.dll, comlink_consumer_static.exe).
set -euo pipefail
arch=$1 source=$2 out=$3
toolchain=$source/cmake/toolchains/mingw-w64-$arch.cmake
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
                                          -DCMAKE_C_COMPILER_LAUNCHER=ccache)

mkdir -p "$out"
cmake -S "$source" -B "$out/build" -G Ninja --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    "${launcher[@]}" >"$out/configure.log" || { cat "$out/configure.log"; exit 1; }
cmake --build "$out/build"
(cd "$out/build" && cpack -G ZIP >/dev/null)
zip=$(ls "$out"/build/comlink-*-win*.zip)
echo "cross_build: $(basename "$zip")"
rm -rf "$out/zip" "$out/consumer"
mkdir -p "$out/zip"
cmake -E chdir "$out/zip" cmake -E tar xf "$zip"
prefix=$(ls -d "$out"/zip/comlink-*)
for file in bin/comlink.dll lib/libcomlink.dll.a lib/libcomlink.a include/comlink/COMLINK.h \
            include/comlink/platform/win32/windows.h lib/cmake/COMLINK/COMLINKConfig.cmake; do
    [[ -f $prefix/$file ]] || { echo "cross_build: the ZIP has no $file" >&2; exit 1; }
done

cmake -S "$source/tests/windows/consumer" -B "$out/consumer" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >"$out/consumer.log" ||
    { cat "$out/consumer.log"; exit 1; }
cmake --build "$out/consumer"
cp "$prefix/bin/comlink.dll" "$out/consumer/"
echo "cross_build: consumer built against the ZIP"
