#!/bin/bash
# make_package.sh BUILD_DIR OUT_DIR
# Makes the Debian package from the build tree as scripts/package.sh does,
# into OUT_DIR, which holds nothing else afterwards.
set -euo pipefail
build_dir=$1
out_dir=$2
rm -rf "$out_dir"
mkdir -p "$out_dir"
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$out_dir" >"$out_dir/cpack.log" 2>&1 || {
    cat "$out_dir/cpack.log" >&2
    exit 1
}
rm -rf "$out_dir/_CPack_Packages" "$out_dir/cpack.log"
