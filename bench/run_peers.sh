#!/usr/bin/env bash
# Runs the shared peer benchmark (peers.py of ../shared/bench beside the project, or of the
# folder OMBIX_SHARED_BENCH names) with our two programs.
#
#   bench/run_peers.sh [--bin DIR] [peers.py options...]
#   e.g. bench/run_peers.sh --set main --peers qoi --runs 5
#
# peers.py hands a codec arbitrary file names ({in} a ".ppm" corpus file, {out} a ".bin" file),
# but our encoder takes a single file only when its name ends in ".pnm" and the decoder only
# ".ombix". Rather than put a launcher process in front of every run (one more exec, about 2 ms
# on this machine), the commands name "{in}.pnm" and "{in}.ombix", and this script lays symlinks
# under those names beforehand: a mirror of the corpus with "X.ppm.pnm" -> X.ppm, and, in the
# benchmark's temporary folder, "ombix.bin.ombix" -> ombix.bin and "tiny64.ppm.pnm" ->
# tiny64.ppm. peers.py only ever deletes the files it wrote, so the links stay for the whole run.
# The cost is the resolution of one symlink at open, a few microseconds.
#
# --bin DIR takes the programs from DIR (default: build/encoder and build/decoder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${OMBIX_SHARED_BENCH:-$root/../shared/bench}
peers=$shared/peers.py
[ -f "$peers" ] || {
  echo "no peer benchmark at $peers: put the shared benchmark in ../shared/bench beside the" \
    "project, or name its folder in OMBIX_SHARED_BENCH" >&2
  exit 1
}
corpus=${CORPUS_DIR:-/tmp/ombix-bench/corpus}
links=${CORPUS_LINKS:-/tmp/ombix-bench/corpus-ombix}
tmp=${PEERS_TMP:-/dev/shm/ombix-peers-$$}
encoder=$root/build/encoder/ombix_encoder
decoder=$root/build/decoder/ombix_decoder
if [ "${1:-}" = "--bin" ]; then
  encoder=$2/ombix_encoder decoder=$2/ombix_decoder
  shift 2
fi
[ -d "$corpus" ] || { echo "no corpus in $corpus: run $shared/make_corpus.sh" >&2; exit 1; }
[ -x "$encoder" ] && [ -x "$decoder" ] || { echo "build the programs first ($encoder)" >&2; exit 1; }

rm -rf "$links"
mkdir -p "$links/large" "$tmp"
for f in "$corpus"/*.ppm "$corpus"/large/*.ppm; do
  rel=${f#"$corpus"/}
  ln -s "$f" "$links/$rel"
  ln -s "$f" "$links/$rel.pnm"
done
ln -s ombix.bin "$tmp/ombix.bin.ombix"
ln -s tiny64.ppm "$tmp/tiny64.ppm.pnm"

exec "$peers" --corpus "$links" --tmp "$tmp" --name ombix \
  --enc "$encoder {in}.pnm {out} -c" --dec "$decoder {in}.ombix {out} -c" "$@"
