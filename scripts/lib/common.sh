# Shared by the run and test commands: installing missing Debian packages and
# configuring and building one build directory.

# Installs the named Debian packages that are not installed yet.
ensure_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The packages every build needs.
BUILD_PACKAGES=(cmake ninja-build g++ make libgtest-dev)
# The window host's library (without it the build is headless only).
SDL_PACKAGES=(libsdl2-dev)
# What the tests and benchmarks compare with and run under: libpng reads the
# snapshots back, a virtual X display shows the window host, ImageMagick and
# netpbm and cjpeg write the fixtures (ImageMagick draws the screenshot-like
# one with the URW fonts), libjpeg-turbo (djpeg), zlib, libdeflate, giflib,
# libnetpbm and MagickWand are the reference readers, GNU time measures
# lyvdump's peak memory, and groff, desktop-file-utils and dpkg-dev check
# the manual pages, the desktop entry and the package.
TEST_PACKAGES=(libpng-dev xvfb xauth xdotool x11-apps imagemagick libgif-dev netpbm libmagickwand-dev libnetpbm-dev
  zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libjpeg-turbo-progs fonts-urw-base35 time
  groff-base man-db desktop-file-utils dpkg-dev)

# The programs a user runs from build/release/bin (the README names them).
PROGRAMS=(lyv modescan setup lyvdump)

# configure_and_build DIR [cmake options...] -- [targets...]
configure_and_build() {
  local dir=$1
  shift
  local options=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
  cmake --build "$dir" ${1:+--target "$@"}
}
