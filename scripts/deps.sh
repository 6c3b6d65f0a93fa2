# Debian 12 packages the build, the tests and the tools need. Sourced by the other scripts.
TOLVANE_PACKAGES=(
  build-essential cmake pkg-config
  libpng-dev zlib1g-dev
  juce-modules-source-data
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libx11-dev libxtst-dev
  libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libebur128-dev
  xvfb xauth
)
# Only the test command needs these: a real host for the end-to-end session check; jq for checking
# tolvane-host's JSON report; the Windows builds (MinGW-w64 cross compilers, zlib for them) and Wine
# for both bitnesses to test them; clang with libFuzzer and its sanitizer runtimes for the fuzz targets.
TOLVANE_TEST_PACKAGES=(
  ardour
  jq
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine wine64 wine32:i386
  # Wine's X11 driver and menus use these; apt would only recommend them.
  fonts-wine libxrender1 libxrandr2 libxi6 libxcursor1 libxfixes3 libxcomposite1 libxinerama1
  libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386 libxfixes3:i386 libxcomposite1:i386 libxinerama1:i386
  clang libfuzzer-14-dev libclang-rt-14-dev
)

# Installs whatever is missing (idempotent) when run as root; otherwise prints the line to run. Names
# the packages first, then shows apt's own progress lines, all on standard error (standard output
# stays for the reports). With the argument "tests" the test-only packages are included.
tolvane_install_deps() {
  local wanted=("${TOLVANE_PACKAGES[@]}")
  [ "${1:-}" = tests ] && wanted+=("${TOLVANE_TEST_PACKAGES[@]}")
  local missing=()
  local p
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "Installing ${#missing[@]} Debian package(s) with apt-get: ${missing[*]}" >&2
  echo "(downloads can take minutes; apt's own progress follows)" >&2
  export DEBIAN_FRONTEND=noninteractive
  # 32-bit Wine comes from the i386 architecture.
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  # Another apt or dpkg may hold the lock for a while: wait for it instead of failing.
  local wait=(-o DPkg::Lock::Timeout=600)
  apt-get "${wait[@]}" update -q >&2 || return 1
  apt-get "${wait[@]}" install -y -q --no-install-recommends "${missing[@]}" >&2 || return 1
  echo "Installed: ${missing[*]}" >&2
}
