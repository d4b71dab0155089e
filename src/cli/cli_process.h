// What the command line does as a process: stopping cleanly on SIGINT,
// SIGTERM, SIGHUP and SIGPIPE, and noticing a standard output that cannot
// be written.
//
// In a command that makes temporary files, the four signals are blocked in
// every thread and taken by one watcher thread; the other commands leave
// SIGINT, SIGTERM and SIGHUP to their default action and take SIGPIPE as
// EPIPE. A signal sets the stop flag, which the commands hand to their
// conversions and pictures: each stops and returns, and every temporary
// file or directory goes with the object that holds it as the command
// unwinds; once the command is back in main (FinishCommand) the program
// ends as killed by the signal (exit status 128 + the signal's number, as
// the shell shows it). Outside a StopPoint the watcher ends the program at
// once, since nothing needs to be removed; so a command opens its stop
// point before it makes anything temporary. A write to standard output
// that fails because the reader has gone (EPIPE) counts as SIGPIPE.
#pragma once

#include <atomic>
#include <string>

namespace dxfkrd::cli {

// Blocks SIGPIPE, so that a write to a reader that has gone fails with
// EPIPE (which NoteOutputFailure takes as the signal); first thing in main.
void TakeBrokenPipeAsError();

// Blocks the signals and starts the watcher, before the command starts any
// thread of its own. False, after saying why on standard error, when the
// system gives no thread for the watcher (the command then does nothing).
bool StartSignalWatch();

// Set once a stop is asked; read by the conversions.
const std::atomic<bool>& StopFlag();

// Asks the stop as the signal would.
void RequestStop(int signal);

// A stretch of work that makes temporary files or directories: while one
// is open a signal only sets the stop flag, and the program ends as killed
// when the command has returned (or after a grace period, when it does not
// stop in time).
class StopPoint {
 public:
  StopPoint();
  ~StopPoint();
  StopPoint(const StopPoint&) = delete;
  StopPoint& operator=(const StopPoint&) = delete;
};

// A read of standard input, which may wait without end, on the command's
// thread: while one is open, a stop wakes it (the read fails with EINTR),
// so that the command can see the stop and remove what it made.
class InputWait {
 public:
  InputWait();
  ~InputWait();
  InputWait(const InputWait&) = delete;
  InputWait& operator=(const InputWait&) = delete;
};

// Records a failed write to standard output (errno of the failure); EPIPE
// also asks the stop as SIGPIPE.
void NoteOutputFailure(int savedErrno);

// At the end of a command: ends the program as killed when a stop was
// asked; else flushes standard output; when any write to it
// failed, prints why on standard error and returns 1 (or ends as killed by
// SIGPIPE for a reader that has gone); else returns exitCode.
int FinishCommand(int exitCode);

}  // namespace dxfkrd::cli
