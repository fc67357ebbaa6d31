#!/usr/bin/env bash
# Build, run and test ZQ HEXEditor.
#   ./make.sh run [FILE...]    build (Release) and start the program with the given files
#   ./make.sh test [--sanitize] build from scratch if needed and run every test
#   ./make.sh build [--sanitize]
#   ./make.sh bench [FILTER]   build and run the benchmarks
#   ./make.sh fuzz [TARGET] [SECONDS]  build the libFuzzer targets with clang and run them (30 s each)
#   ./make.sh package          build the Debian package (build/package/zqhexeditor_<version>_<arch>.deb)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

PACKAGES=(cmake g++ make qt6-base-dev qt6-translations-l10n qt6-tools-dev qt6-documentation-tools libqt6sql6-sqlite
          libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation desktop-file-utils appstream poppler-utils zlib1g-dev
          libpcre2-dev pkgconf libyaml-cpp-dev)
# The package's dependencies are computed by dpkg-shlibdeps, which needs file(1) too.
PACKAGE_TOOLS=(dpkg-dev file)
# libFuzzer and the sanitizers' runtimes come with clang.
FUZZ_TOOLS=(clang libclang-rt-14-dev)
# The structure definitions are checked against independent readers of each format.
TEST_TOOLS=(imagemagick zip unzip file binutils python3)

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Run:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
}

# Builds share two cores: serialise them with a lock so parallel callers queue up.
build() {
  local dir=$1; shift
  mkdir -p "$dir"
  (
    flock 9
    local launcher=()
    # Rebuilds in several checkouts reuse each other's objects where ccache is installed.
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$ROOT" -B "$dir" "${launcher[@]}" "$@" >/dev/null
    cmake --build "$dir" -j2
  ) 9>"${TMPDIR:-/tmp}/zqhexeditor-build.lock"
}

sanitize=0
cmd=${1:-}
[ $# -gt 0 ] && shift
if [ "${1:-}" = "--sanitize" ]; then sanitize=1; shift; fi

if [ $sanitize -eq 1 ]; then
  BUILD_DIR="$ROOT/build/sanitize"
  CMAKE_ARGS=(-DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON -DZQ_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g")
else
  BUILD_DIR="$ROOT/build/release"
  CMAKE_ARGS=(-DCMAKE_BUILD_TYPE=Release)
fi

case "$cmd" in
  run)
    ensure_packages
    build "$BUILD_DIR" "${CMAKE_ARGS[@]}"
    exe="$BUILD_DIR/ZQHEXeditor"
    if [ $# -eq 0 ]; then
      exec "$exe"
    fi
    # Hand the files over in the program's list-file form: one full path a line, then "0".
    list=$(mktemp "${TMPDIR:-/tmp}/zqhex-list.XXXXXX")
    for f in "$@"; do realpath -m -- "$f"; done >"$list"
    exec "$exe" "$list" 0
    ;;
  build)
    ensure_packages
    build "$BUILD_DIR" "${CMAKE_ARGS[@]}"
    ;;
  test)
    ensure_packages "${TEST_TOOLS[@]}"
    build "$BUILD_DIR" "${CMAKE_ARGS[@]}"
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
    if [ $sanitize -eq 1 ]; then
      export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
      export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    fi
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 "$@"
    ;;
  bench)
    ensure_packages
    build "$BUILD_DIR" "${CMAKE_ARGS[@]}"
    for b in "$BUILD_DIR"/bench/bench_*; do
      [ -x "$b" ] || continue
      "$b" ${1:+--benchmark_filter="$1"}
    done
    ;;
  fuzz)
    # ./make.sh fuzz [TARGET] [SECONDS]: every target (or the one named) for SECONDS each.
    ensure_packages "${FUZZ_TOOLS[@]}"
    fuzzdir="$ROOT/build/fuzz"
    build "$fuzzdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZQ_FUZZ=ON \
      -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF
    only=${1:-}
    seconds=${2:-30}
    export QT_QPA_PLATFORM=offscreen
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    failed=0
    for f in "$fuzzdir"/fuzz/fuzz_*; do
      [ -f "$f" ] && [ -x "$f" ] || continue
      name=$(basename "$f")
      [ -z "$only" ] || [ "$only" = "$name" ] || [ "$only" = "${name#fuzz_}" ] || continue
      # New inputs go to the build folder; the seeds kept in the tree are only read.
      work="$fuzzdir/corpus/$name"
      mkdir -p "$work" "$fuzzdir/findings"
      echo "== $name: $seconds s"
      if ! "$f" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$fuzzdir/findings/$name-" \
        "$work" "$ROOT/fuzz/corpus/$name" 2>"$fuzzdir/$name.log"; then
        failed=1
        tail -n 40 "$fuzzdir/$name.log"
        echo "FINDING in $name: see $fuzzdir/findings/"
      fi
      grep -E '^stat::number_of_executed_units|^stat::peak_rss' "$fuzzdir/$name.log" || true
    done
    exit $failed
    ;;
  package)
    ensure_packages "${PACKAGE_TOOLS[@]}"
    # A build of its own for the install prefix /usr, without tests and benchmarks.
    pkgdir="$ROOT/build/package"
    build "$pkgdir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF
    rm -f "$pkgdir"/*.deb
    (
      flock 9
      cd "$pkgdir" && cpack -G DEB >/dev/null
    ) 9>"${TMPDIR:-/tmp}/zqhexeditor-build.lock"
    for deb in "$pkgdir"/*.deb; do
      echo "$deb"
      dpkg-deb -f "$deb" Depends
    done
    ;;
  *)
    echo "usage: $0 run [FILE...] | test [--sanitize] | build [--sanitize] | bench [FILTER] | fuzz [TARGET] [SECONDS] | package" >&2
    exit 2
    ;;
esac
