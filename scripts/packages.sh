# Sourced by scripts/check and scripts/run: the Debian packages of the program's build (the
# run preset), and install_missing NAME PACKAGE..., which installs with apt-get those of the
# packages that are not installed (as root, or by sudo without a password; otherwise it
# names them). A package that is there already is never a reason to fail; what apt-get
# prints goes to standard error, after NAME's own lines.
run_packages=(cmake ninja-build g++ libcli11-dev libeigen3-dev libhwy-dev)

install_missing() {
  local name=$1
  shift
  command -v dpkg-query >/dev/null 2>&1 || return 0  # not Debian: nothing to check
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local apt=()
  if [ "$(id -u)" -eq 0 ]; then
    apt=(apt-get)
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    apt=(sudo -n apt-get)
  fi
  if [ ${#apt[@]} -eq 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "$name: missing Debian packages: ${missing[*]} (install them with apt-get)" >&2
    return 0
  fi
  echo "$name: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  { "${apt[@]}" install -y --no-install-recommends "${missing[@]}" ||
    { "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; }; } >&2 ||
    echo "$name: could not install ${missing[*]}" >&2
}
