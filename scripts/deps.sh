# Sourced by run.sh and test.sh: makes sure the Debian 12 packages the build and the tests need are
# installed. As root it installs what is missing with apt-get; otherwise it prints the one command
# to run and stops.
VEXA_PACKAGES=(
  # The build: compilers, Qt, FFmpeg (libavformat for the MP4 export), SDL2.
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools
  libavcodec-dev libavutil-dev libswscale-dev libavformat-dev
  libsdl2-dev
  # The map pane: the browser view, its channel, and the Leaflet page it loads.
  qtwebengine5-dev libqt5webchannel5-dev libjs-leaflet
  # The tests: GoogleTest, the virtual display (xdpyinfo, Xlib for the start-up test, openbox for
  # the small-screen test, xdotool for the tests that click on the player's window), ffprobe/ffmpeg
  # for the exports and benchmarks, xmllint for GPX, jq for GeoJSON, and clang with its sanitizer
  # runtimes for the fuzz target and the sanitizer pass.
  libgtest-dev
  xvfb xauth x11-utils libx11-dev openbox xdotool
  ffmpeg libxml2-utils jq
  # The export tests' other clients of the files: GStreamer's discoverer with the AVI, H.265 and
  # libav plugins, and mediainfo.
  gstreamer1.0-plugins-base-apps gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  mediainfo
  clang libclang-rt-14-dev
  # The house rules: the formatter that scripts/check_format.sh runs, and Python for the check
  # that each library includes only what it links (scripts/check_layers.py).
  clang-format python3
  # The fonts the player asks for: the monospace of the information pane and the Chinese texts.
  fonts-inconsolata fonts-wqy-microhei
  # Qt's own texts (file dialogs, key names) in Russian and Chinese.
  qttranslations5-l10n
)

vexa_missing_packages() {
  local p
  for p in "${VEXA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

vexa_ensure_packages() {
  local missing
  missing=$(vexa_missing_packages | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run this once, then try again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y $missing" >&2
    exit 1
  fi
  echo "Installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
}

# vexa_build [DIR [CMAKE OPTIONS...]]: configures and builds in DIR (default build/); only the
# target VEXA_BUILD_TARGET when that is set.
vexa_build() {
  local dir=${1:-build}
  local launcher=()
  # A compiler cache, where the machine has one, makes rebuilds after small changes quick.
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${@:2}"
  cmake --build "$dir" -j"$(nproc)" ${VEXA_BUILD_TARGET:+--target "$VEXA_BUILD_TARGET"}
}

# The player, vexa and the sanitizer subset of the tests (cmake/VexaSanitize.cmake) built with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/, then those tests. Any sanitizer
# report fails the test that met it.
vexa_sanitizer_tests() {
  vexa_build build-asan -DVEXA_SANITIZE=ON
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb} vexa_with_display ctest --test-dir build-asan --output-on-failure -j2
}

# The tests of the threads (cmake/VexaThreadSanitize.cmake) built with ThreadSanitizer in
# build-tsan/ (they and what they run, nothing else), then run. Any data race reported fails the
# test that met it.
vexa_tsan_tests() {
  VEXA_BUILD_TARGET=vexa_tsan_suite vexa_build build-tsan -DVEXA_TSAN=ON
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb} vexa_with_display ctest --test-dir build-tsan --output-on-failure -j2
}

# Runs a command on the X display, or under a virtual one when there is none.
vexa_with_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  fi
}
