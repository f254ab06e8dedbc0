#!/usr/bin/env bash
# Installs every Debian package the project needs (listed in scripts/packages.d/*.txt).
# Idempotent: does nothing when all of them are already installed and the test locales generated.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

mapfile -t wanted < <(sed -e 's/#.*//' "$here"/packages.d/*.txt | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for pkg in "${wanted[@]}"; do
  status="$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)"
  [[ "$status" == "installed" ]] || missing+=("$pkg")
done
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
if ((${#missing[@]} == 0)); then
  echo "setup: all ${#wanted[@]} packages present"
else
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The locales the tests run the program's figures under (a desktop that writes decimals with a
# comma), generated from the package locales; nothing is done when they are there.
wanted_locales=(de_DE.UTF-8)
for name in "${wanted_locales[@]}"; do
  compact="$(echo "${name%%.*}.${name#*.}" | tr -d '-' | tr '[:upper:]' '[:lower:]')"
  if locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | grep -qx "$compact"; then continue; fi
  echo "setup: generating the locale $name"
  if ! grep -qx "$name UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$name UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo[@]}" locale-gen >/dev/null
done
