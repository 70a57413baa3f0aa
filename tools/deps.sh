# Installs the Debian packages the build and the tests need, when any is missing.
# Sourced by ./run and ./test.
pictrove_packages=(
  xvfb xauth appstream locales-all
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libdeflate-dev
  libpng-dev libgif-dev imagemagick icoutils binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 cpp
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-ipafont-gothic fonts-noto-cjk qt6-translations-l10n qt6-l10n-tools
  help2man man-db dpkg-dev desktop-file-utils python3
  libstb-dev icoextract python3-pil python3-distlib python3-pytest tumbler dbus-daemon libglib2.0-bin
  libarchive-dev libarchive-tools libbz2-dev p7zip-full gcab xorriso zstd xz-utils zip
  libmsi-dev libgsf-1-dev libglib2.0-dev msitools wixl libmspack-dev mscompress liblzma-dev nsis clamav-testfiles innoextract
  fonts-wine x11-apps libxcursor-dev
)

pictrove_install_deps() {
  local missing=()
  for package in "${pictrove_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages (run as root to install them): ${missing[*]}" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}
