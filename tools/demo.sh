#!/usr/bin/env bash
# Builds ombix, compresses the bundled sample images into a temporary folder,
# restores them, and checks that every image comes back byte for byte.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/setup_packages.sh"
ombix_install_packages "${OMBIX_BUILD_PACKAGES[@]}"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target ombix_encoder ombix_decoder >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/compressed" "$work/restored"
echo "== ombix_encoder $root/samples $work/compressed -c"
"$root/build/encoder/ombix_encoder" "$root/samples" "$work/compressed" -c
echo "== ombix_decoder $work/compressed $work/restored -c"
"$root/build/decoder/ombix_decoder" "$work/compressed" "$work/restored" -c

echo "== comparing"
status=0
for image in "$root"/samples/*.pnm; do
  name=$(basename "$image")
  restored="$work/restored/$name.ombix.ppm"
  if cmp -s "$image" "$restored"; then
    echo "$name: identical ($(stat -c %s "$image") -> $(stat -c %s "$work/compressed/$name.ombix") bytes)"
  else
    echo "$name: DIFFERENT"
    status=1
  fi
done
exit $status
