// Starting a thread without the risk of std::terminate: the system may
// refuse a thread (no memory for its stack, a process limit), and
// std::thread then throws, which nothing in this program may let escape.
// Every thread of the programs is started through TryStartThread, and each
// caller decides what a refusal means (fewer workers, a clear error).
#pragma once

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

namespace dxfkrd {

// Starts body on a new thread held by thread. False, with errno set to the
// system's reason, when the system refuses the thread; thread is then left
// without one and body never runs.
template <typename Body>
bool TryStartThread(std::thread& thread, Body&& body) noexcept {
  try {
    thread = std::thread(std::forward<Body>(body));
    return true;
  } catch (const std::system_error& refusal) {
    errno = refusal.code().value() != 0 ? refusal.code().value() : EAGAIN;
    return false;
  } catch (...) {  // no memory for the thread's state
    errno = ENOMEM;
    return false;
  }
}

}  // namespace dxfkrd
