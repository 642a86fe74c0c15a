#!/usr/bin/env bash
# The games in a web browser.
#   scripts/web.sh build          builds the web libraries once (scripts/web-deps.sh), then the
#                                 farm, Beacons and the smallest game as build/web/tarvelune.html,
#                                 beacons.html and lamps.html, each beside its own files
#   scripts/web.sh serve [PORT]   serves build/web on http://127.0.0.1:PORT/ (8000 by default)
#                                 until it is stopped (Ctrl+C)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

case "${1:-}" in
  build)
    scripts/web-deps.sh >/dev/null
    # Debian's emscripten runs its JavaScript tools on node, with Debian's node modules.
    export NODE_PATH=/usr/share/nodejs
    cmake --preset web >/dev/null
    cmake --build --preset web -j "${WEB_JOBS:-$(nproc)}" >/dev/null
    echo "built: $(cd build/web && ls tarvelune.html beacons.html lamps.html | tr '\n' ' ')in build/web" >&2
    ;;
  serve)
    port=${2:-8000}
    [ -f build/web/tarvelune.html ] || { echo "web.sh: nothing built yet: run scripts/web.sh build first" >&2; exit 1; }
    echo "serving build/web on http://127.0.0.1:$port/tarvelune.html (beacons.html, lamps.html); Ctrl+C stops" >&2
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web
    ;;
  *)
    echo "usage: scripts/web.sh build | scripts/web.sh serve [PORT]" >&2
    exit 2
    ;;
esac
