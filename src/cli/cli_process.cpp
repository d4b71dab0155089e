// Signals and the standard output of the command line.
#include "cli/cli_process.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/thread_start.h"
#include "cli/cli_common.h"

namespace dxfkrd::cli {

namespace {

// How long the watcher gives the conversions to stop and clean up before it
// ends the program all the same.
constexpr auto kStopGrace = std::chrono::seconds(5);

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

std::atomic<bool> stopFlag{false};
std::atomic<int> stopSignal{0};
std::atomic<int> outputErrno{0};

constexpr int kWakeSignal = SIGURG;
constexpr auto kWakeInterval = std::chrono::milliseconds(20);
pthread_t commandThread;         // the thread that runs the command (main's)
std::atomic<int> inputWaits{0};  // InputWait objects open

// The stop points open, and whether the command has returned to main with
// everything it made removed; both under pointMutex.
std::mutex pointMutex;
std::condition_variable commandEnded;
int openPoints = 0;
bool commandDone = false;

sigset_t WatchedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kWatchedSignals) sigaddset(&set, signal);
  return set;
}

// Ends the program as the signal's default action would.
[[noreturn]] void DieBySignal(int signal) {
  // Nothing is flushed: a reader that has stopped reading must not hold
  // the program up.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void Watch() {
  sigset_t set = WatchedSet();
  int signal = 0;
  while (::sigwait(&set, &signal) != 0) {
  }
  RequestStop(signal);
  // A read of standard input is woken until it has seen the stop (again and
  // again, since the wake may come just before the read begins).
  auto until = std::chrono::steady_clock::now() + kStopGrace;
  std::unique_lock<std::mutex> lock(pointMutex);
  while (!commandDone && std::chrono::steady_clock::now() < until) {
    if (inputWaits.load() > 0) ::pthread_kill(commandThread, kWakeSignal);
    commandEnded.wait_for(lock, kWakeInterval, [] { return commandDone; });
  }
  DieBySignal(stopSignal.load());
}

}  // namespace

void TakeBrokenPipeAsError() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool StartSignalWatch() {
  // The signal that wakes the command's thread from a read of standard
  // input (see InputWait); SIGURG is ignored by default, so nothing else
  // changes.
  commandThread = ::pthread_self();
  struct sigaction wake {};
  wake.sa_handler = [](int) {};
  sigemptyset(&wake.sa_mask);
  wake.sa_flags = 0;  // no SA_RESTART: the read returns EINTR
  ::sigaction(kWakeSignal, &wake, nullptr);
  sigset_t set = WatchedSet();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread watcher;
  if (!TryStartThread(watcher, Watch)) {
    int savedErrno = errno;
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    TakeBrokenPipeAsError();
    std::fprintf(stderr, "%s: cannot start the thread that watches for signals: %s\n", kProgramName,
                 std::strerror(savedErrno));
    return false;
  }
  watcher.detach();
  return true;
}

const std::atomic<bool>& StopFlag() { return stopFlag; }

void RequestStop(int signal) {
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
  stopFlag.store(true);
  std::unique_lock<std::mutex> lock(pointMutex);
  if (openPoints == 0) DieBySignal(stopSignal.load());
}

StopPoint::StopPoint() {
  std::lock_guard<std::mutex> lock(pointMutex);
  ++openPoints;
}

StopPoint::~StopPoint() {
  std::lock_guard<std::mutex> lock(pointMutex);
  --openPoints;
}

InputWait::InputWait() { inputWaits.fetch_add(1); }

InputWait::~InputWait() { inputWaits.fetch_sub(1); }

void NoteOutputFailure(int savedErrno) {
  int none = 0;
  if (!outputErrno.compare_exchange_strong(none, savedErrno == 0 ? EIO : savedErrno)) return;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", kProgramName,
               std::strerror(outputErrno.load()));
  if (savedErrno == EPIPE) RequestStop(SIGPIPE);
}

int FinishCommand(int exitCode) {
  {
    // The command has returned, and with it every temporary file and
    // directory it held is gone: a stop asked meanwhile ends the program now.
    std::lock_guard<std::mutex> lock(pointMutex);
    commandDone = true;
    commandEnded.notify_all();
    if (stopFlag.load()) DieBySignal(stopSignal.load());
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) NoteOutputFailure(errno);
  return outputErrno.load() != 0 ? kExitFailed : exitCode;
}

}  // namespace dxfkrd::cli
