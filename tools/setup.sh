# Shared by ./run and ./test: installs the Debian packages the build needs.
# Sourced, not run.

TAV_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgl-dev libgtest-dev libgmock-dev
              libbenchmark-dev fonts-liberation clang libclang-rt-dev pkgconf libxcb-randr0-dev
              clang-format clang-tidy desktop-file-utils appstream man-db dpkg-dev file zlib1g-dev
              libyaml-cpp-dev libssl-dev libxxhash-dev xxhash libcapstone-dev)

tav_missing_packages() {
  local missing=()
  for package in "${TAV_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  echo "${missing[@]}"
}

tav_install_missing() {
  local missing
  missing=$(tav_missing_packages)
  if [ -z "$missing" ]; then
    return 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "Tav needs these Debian packages: $missing" >&2
    echo "Install them with: sudo apt-get install $missing" >&2
    exit 1
  fi
  echo "Installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq $missing
}

# TAV_JOBS caps the parallel jobs, for a machine shared by several builds.
tav_jobs() {
  if [ -n "${TAV_JOBS:-}" ]; then
    echo "$TAV_JOBS"
    return
  fi
  nproc 2>/dev/null || echo 2
}
