// Starting a thread without the risk of std::terminate: the system may
// refuse a thread (no memory for its stack, a process limit), and
// std::thread then throws, which nothing in this program may let escape.
// Every thread of the programs is started through TryStartThread, and each
// caller decides what a refusal means (fewer workers, a clear error).
#pragma once

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstddef>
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

// Address space that starting threads may not take: while the object holds
// it the threads are started, and it is given back for the work they do.
// Under a limit of the address space (`ulimit -v`) the thread that no longer
// fits is refused while this much room is still free, so that the threads
// that did start can allocate what their work needs.
inline constexpr std::size_t kThreadStartHeadroom = std::size_t{64} << 20;

// Under a limit of the address space, every thread's allocations share the
// one heap: the C library would otherwise set aside a large heap for each
// thread, and those heaps take the room that the work needs. Called before
// threads that allocate are started.
inline void ShareHeapUnderAddressLimit() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) ::mallopt(M_ARENA_MAX, 1);
}

class AddressSpaceReserve {
 public:
  explicit AddressSpaceReserve(std::size_t bytes = kThreadStartHeadroom) : size_(bytes) {
    void* area = ::mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    area_ = area == MAP_FAILED ? nullptr : area;
  }
  ~AddressSpaceReserve() { Release(); }
  AddressSpaceReserve(const AddressSpaceReserve&) = delete;
  AddressSpaceReserve& operator=(const AddressSpaceReserve&) = delete;

  // False when not even the reserve could be held: the room is short
  // already, and no further thread should be started.
  bool held() const { return area_ != nullptr; }

  void Release() {
    if (area_ != nullptr) ::munmap(area_, size_);
    area_ = nullptr;
  }

 private:
  std::size_t size_;
  void* area_ = nullptr;
};

}  // namespace dxfkrd
