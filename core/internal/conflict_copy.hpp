/** @file The name of a conflicting copy: beside the save, saying what it is and which game made it. */
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace core::internal {

/// The longest file name the file systems a save lives on take, in bytes.
inline constexpr std::size_t MAX_FILE_NAME = 255;

/// "historique (conflicting copy from Tarvelune 2026-12-18 221530).json" for the save named
/// `save_name`, made by the game `game` at the local time `when`; from `attempt` 2 on, " 2",
/// " 3"... before the closing parenthesis, for when that name is taken. The game's name is made
/// a safe part of a file name: a "/" could not be in one, and what sync tools and other systems
/// refuse (\ : * ? " < > |), control characters and bytes that are not UTF-8 become "_". The
/// whole name is kept within MAX_FILE_NAME bytes, the game's name shortened first. Never a name
/// the game takes for one of its temporaries.
std::string conflict_copy_name(std::string_view game, const std::string& save_name, int attempt, const std::tm& when);

}  // namespace core::internal
