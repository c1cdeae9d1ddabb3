#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
missing=()
while read -r pkg; do
  [ -z "$pkg" ] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/packages.txt"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  # Another package manager may hold the lock (an unattended upgrade, say): wait for it, up to a limit.
  lock_wait="${NIMBLETON_APT_LOCK_WAIT:-600}"
  if command -v fuser >/dev/null && fuser /var/lib/dpkg/lock-frontend >/dev/null 2>&1; then
    echo "The package lock is busy; waiting up to ${lock_wait} s for it."
  fi
  apt_opts=(-o "DPkg::Lock::Timeout=${lock_wait}")
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get "${apt_opts[@]}" update -q
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get "${apt_opts[@]}" install -y -q "${missing[@]}"
fi
