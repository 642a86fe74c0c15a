/** @file Process set-up every game on the engine needs before it opens anything. */
#pragma once

namespace gfx {

/// Readies the process for a desktop session. Call it first thing in main(), on the thread that
/// will run the event loop, before any file is opened or any thread started:
/// - any of descriptors 0, 1 and 2 that is closed (a launcher may start the game with `>&-`) is
///   opened on /dev/null, so that the display connection or a save file never lands on a
///   standard stream and a failure line is never written into either;
/// - SIGPIPE is ignored, so a line written to a pipe whose reader has gone just fails instead
///   of ending the game;
/// - SIGHUP (the terminal closed) is handed on as SIGTERM, which the graphics layer turns into
///   a close request once start() has run; a SIGHUP ignored by the parent (`nohup`) stays
///   ignored.
/// Throws std::system_error when /dev/null cannot be opened.
void prepare_process();

}  // namespace gfx
