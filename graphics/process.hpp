/** @file Process set-up every game on the engine needs before it opens anything, and its ending signals. */
#pragma once

#include <span>

namespace gfx {

/// Readies the process for a desktop session. Call it first thing in main(), before any file is
/// opened or any thread started:
/// - any of descriptors 0, 1 and 2 that is closed (a launcher may start the game with `>&-`) is
///   opened on /dev/null, so that the display connection or a save file never lands on a
///   standard stream and a failure line is never written into either;
/// - SIGPIPE is ignored, so a line written to a pipe whose reader has gone just fails instead
///   of ending the game; SIGXFSZ is ignored, so a save written past the file-size limit fails
///   with EFBIG and is reported like any other failed save, instead of ending the game;
/// - every ending signal (see ending_signals()) gets the engine's own handler, unless the parent
///   left it ignored (`nohup`) or something already handles it. Until close_on_ending_signal()
///   such a signal ends the process at once, as it would by default: nothing is played yet, so
///   nothing is lost. SDL is told to leave SIGINT and SIGTERM alone.
/// Throws std::system_error when /dev/null cannot be opened.
void prepare_process();

/// The signals whose default action ends the process and that ask a program to end, rather than
/// report a fault in it: SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
/// SIGIO, SIGPWR, SIGXCPU, SIGSTKFLT and the real-time signals SIGRTMIN to SIGRTMAX. SIGQUIT
/// (asks for a core dump) and the fault signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
/// SIGSYS, SIGTRAP) keep their default; SIGPIPE and SIGXFSZ are ignored.
std::span<const int> ending_signals();

/// From now on the first ending signal is a close request, taken by take_events() like the
/// window's close button, and every later one is ignored: a game that quits on the close request
/// saves first, and the status it ends with is its own. Call it once the game is sure to run
/// (window open, game loaded), after start(), on the thread that runs the frame loop. Throws
/// std::system_error when the thread that hands the signal to the event queue cannot be started.
void close_on_ending_signal();

/// Whether an ending signal has come since close_on_ending_signal(): the process was asked to
/// end, and its close request is on its way to take_events() or was taken already: a game that
/// does not quit on that request can be ended all the same, since no later signal will come.
bool ending_signal_came();

/// From now on ending signals change nothing until the process ends: the quit has begun, and its
/// save and shut-down run to their end. Stops what close_on_ending_signal() started, so call it
/// before shut_down(). `wait` false is for a process that ends at once after this (the display
/// went away): the thread close_on_ending_signal() started is not waited for, as it may itself
/// be held in the dead display's connection. Harmless when called twice or without
/// close_on_ending_signal().
void ignore_ending_signals(bool wait = true);

}  // namespace gfx
