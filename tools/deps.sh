# Installs the Debian packages the build needs when any is missing. Sourced by ./play and ./test.
FL_PACKAGES=(cmake ninja-build g++ pkg-config ccache
  libsdl2-dev libbullet-dev librecast-dev libimgui-dev libopenal-dev nlohmann-json3-dev
  libsqlite3-dev libglm-dev libstb-dev libegl-dev libgles-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri mesa-utils fonts-dejavu-core
  clang-14 libclang-rt-14-dev)  # clang and its libFuzzer runtime: tools/fuzz.sh

fl_ensure_packages() {
  local missing=()
  for p in "${FL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

fl_jobs() { nproc 2>/dev/null || echo 2; }
