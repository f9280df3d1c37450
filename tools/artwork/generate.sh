#!/usr/bin/env bash
# Rebuilds Murel's embedded artwork in resources/ from scratch:
#   - installs the Debian fonts used for lettering and the WOFF2 tool,
#   - installs the pinned npm packages (font outlines reader, Space Grotesk),
#   - writes the ten SVG drawings and resources/SpaceGrotesk.ttf,
#   - checks the results.
# Set SKIP_APT=1 to skip the apt-get step when the packages are already there.
set -euo pipefail
cd "$(dirname "$0")"

if [ "${SKIP_APT:-0}" != 1 ]; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  pkgs=(fonts-dejavu-core fonts-gamaliel woff2)
  # Node.js may come from elsewhere (it is preinstalled on the project's
  # machines); only fall back to Debian's packages when it is missing.
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then pkgs+=(nodejs npm); fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${pkgs[@]}" >/dev/null
fi

npm ci --no-audit --no-fund --loglevel=error
node generate.mjs "$@"
node check.mjs
