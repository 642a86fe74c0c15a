/** @file The save files the game must write byte for byte: shared by every test that checks one. */
#pragma once

#include <string>

namespace test_examples {

/// The default eco score and one sunflower planted at (5, 5).
inline const std::string ONE_SUNFLOWER_AT_5_5 =
    "{\n"
    "    \"score_eco\": 100.0,\n"
    "    \"plantes\": [\n"
    "        {\n"
    "            \"pos\": [\n"
    "                5,\n"
    "                5\n"
    "            ],\n"
    "            \"nom\": \"Tournesol\"\n"
    "        }\n"
    "    ]\n"
    "}";

/// The default eco score and no plants.
inline const std::string NO_PLANTS =
    "{\n"
    "    \"score_eco\": 100.0,\n"
    "    \"plantes\": []\n"
    "}";

}  // namespace test_examples
