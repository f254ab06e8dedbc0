#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop application.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run.sh: no display to show the windows on; run it on a desktop, or as 'xvfb-run -a scripts/run.sh' or 'QT_QPA_PLATFORM=offscreen scripts/run.sh'." >&2
  exit 2
fi
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/apps/velmora-local/velmora-local" "$@"
