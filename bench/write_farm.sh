# Sourced by the measuring scripts. write_farm N FILE writes the save file of N sunflowers, in
# the game's own layout, spread over the 12 x 12 grid, creating FILE's folder if need be.
write_farm() {
  mkdir -p "$(dirname "$2")"
  awk -v n="$1" 'BEGIN {
    printf "{\n    \"score_eco\": 100.0,\n    \"plantes\": "
    if (n == 0) { printf "[]\n}"; exit }
    printf "[\n"
    for (i = 0; i < n; i++) {
      printf "        {\n            \"pos\": [\n                %d,\n                %d\n            ],\n", i % 12, int(i / 12) % 12
      printf "            \"nom\": \"Tournesol\"\n        }%s\n", (i < n - 1 ? "," : "")
    }
    printf "    ]\n}"
  }' >"$2"
}
