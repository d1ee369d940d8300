#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Orvalia need.
# Only missing packages are installed; with everything present it does nothing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core
  xvfb xauth poppler-utils
  libboost-math-dev libqcustomplot-dev qt6-translations-l10n libnlopt-dev nlohmann-json3-dev
  clang libclang-rt-14-dev clang-format python3 python3-mpmath
  dpkg-dev fakeroot lintian appstream desktop-file-utils man-db groff-base
  bash-completion
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Instalando paquetes: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
# Another package manager (an automatic update, a second install) may hold apt's
# locks: wait for it rather than give up at once. apt-get waits for dpkg's lock by
# itself with DPkg::Lock::Timeout, but `update` does not for the lock of the package
# lists, so that one is waited for here, for as long.
lock_timeout=600
lock_wait=(-o "DPkg::Lock::Timeout=$lock_timeout")
as_root() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive "$@"; }
waited=0
until output=$(as_root LC_ALL=C apt-get "${lock_wait[@]}" update -qq 2>&1); do
  if ! grep -q "Could not get lock" <<<"$output" || [ "$waited" -ge "$lock_timeout" ]; then
    printf '%s\n' "$output" >&2
    exit 1
  fi
  [ "$waited" -eq 0 ] && echo "Esperando a que otro gestor de paquetes libere su bloqueo…"
  sleep 5
  waited=$((waited + 5))
done
[ -z "$output" ] || printf '%s\n' "$output"
as_root apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
