#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application with its embedded defaults.
# Until the desktop program exists, it runs the protected-store benchmark instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
app="$root/build/apps/velmora-local/velmora-local"
if [[ -x "$app" ]]; then
  exec "$app" "$@"
fi
echo "The desktop application is not built yet; running the protected-store benchmark."
cd "$root/build" && exec ./bench/protected_store/protected_store_bench
