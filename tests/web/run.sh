#!/usr/bin/env bash
# Builds the web pages, installs the browser driver (puppeteer-core, from npm, with Debian's
# Chromium) and plays the pages in headless Chromium. Needs the release build (its desktop games
# and tests/e2e/e2e_screenshot, for the desktop's pictures) and an X display.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
"$root/scripts/web.sh" build
cd "$root/tests/web"
npm ci --no-audit --no-fund --loglevel=error >/dev/null
node --test
