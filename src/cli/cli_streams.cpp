// Standard input and standard output as the source and target of `convert`.
#include "cli/cli_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/cli_process.h"

namespace dxfkrd::cli {

namespace {

constexpr char kTemporaryDirectoryTemplate[] = "dxfkrd.XXXXXX";
constexpr char kOutputFileName[] = "output.krd";
constexpr std::size_t kCopyBlockSize = 65536;

// Writes all n bytes to fd. False on an error (errno tells which).
bool WriteAll(int fd, const char* bytes, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(fd, bytes + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

FileHandle StandardInputFiles::OpenRead(const std::string& path) {
  if (path != kStandardStreamName) return FileLayerFilter::OpenRead(path);
  // A copy of the descriptor, so that closing the "file" leaves standard
  // input itself open.
  input_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  return input_ < 0 ? kNoFile : input_;
}

long StandardInputFiles::Read(FileHandle file, void* buffer, std::size_t n) {
  if (file != input_) return FileLayerFilter::Read(file, buffer, n);
  // A pipe or a terminal may send nothing for as long as it likes: a stop
  // wakes the read (EINTR), and the read then fails instead of waiting on.
  long got = -1;
  {
    InputWait wait;
    for (;;) {
      if (StopFlag().load()) {
        errno = EINTR;
        return -1;
      }
      got = static_cast<long>(::read(file, buffer, n));
      if (got >= 0 || errno != EINTR) break;
    }
  }
  if (got > 0 && start_.size() < kKeptInputStart) {
    std::size_t keep = std::min(kKeptInputStart - start_.size(), static_cast<std::size_t>(got));
    start_.append(static_cast<const char*>(buffer), keep);
  }
  return got;
}

bool StandardInputFiles::IsSameFile(const std::string& a, const std::string& b) {
  if (a == kStandardStreamName || b == kStandardStreamName) return false;
  return FileLayerFilter::IsSameFile(a, b);
}

StandardOutputTarget::~StandardOutputTarget() { Remove(); }

bool StandardOutputTarget::Create(std::string& error) {
  const char* base = std::getenv("TMPDIR");
  std::string parent = base != nullptr && base[0] == '/' ? base : "/tmp";
  if (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  std::string pattern = parent + "/" + kTemporaryDirectoryTemplate;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    error = "cannot create a temporary directory in " + parent + ": " + std::strerror(errno);
    return false;
  }
  directory_ = name.data();
  path_ = directory_ + "/" + kOutputFileName;
  return true;
}

bool StandardOutputTarget::CopyToStandardOutput(std::string& error) {
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = "cannot read the converted file: " + std::string(std::strerror(errno));
    return false;
  }
  Remove();
  std::array<char, kCopyBlockSize> block;
  bool copied = true;
  for (;;) {
    ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read the converted file: " + std::string(std::strerror(errno));
      copied = false;
      break;
    }
    if (got == 0) break;
    if (!WriteAll(STDOUT_FILENO, block.data(), static_cast<std::size_t>(got))) {
      // Reported as every failed write to standard output is (a reader
      // that has gone ends the program as SIGPIPE would).
      NoteOutputFailure(errno);
      copied = false;
      break;
    }
  }
  ::close(fd);
  return copied;
}

void StandardOutputTarget::Remove() {
  if (directory_.empty()) return;
  // The conversion leaves no other file behind; its working files have
  // been removed on every path.
  ::unlink(path_.c_str());
  ::rmdir(directory_.c_str());
  directory_.clear();
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace dxfkrd::cli
