// Finding $ACADVER in a drawing's HEADER section: the groups read pair by
// pair (a code line and a value line), blanks and a carriage return
// trimmed, up to the end of the first section.
#include "driver/drawing_release.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>

#include "entities/modern_text.h"

namespace dxfkrd {

namespace {

constexpr std::size_t kBlockSize = 8192;
constexpr char kReleaseVariable[] = "$ACADVER";

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

// Reads the start of the file into text; false when it is no regular file
// that can be read.
bool ReadStart(const std::string& path, std::string& text) {
  // Not blocking on a FIFO; only a regular file is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  std::array<char, kBlockSize> block;
  while (text.size() < kReleaseScanBytes) {
    ssize_t got = ::read(fd, block.data(), block.size());
    if (got <= 0) break;
    text.append(block.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

}  // namespace

std::string LaterReleaseOf(const std::string& path) {
  std::string text;
  if (!ReadStart(path, text)) return {};
  std::size_t at = 0;
  // The next line, or false at the end of what was read (a line cut by the
  // scan's limit does not count).
  auto nextLine = [&](std::string_view& line) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    line = Trimmed(std::string_view(text).substr(at, end - at));
    at = end + 1;
    return true;
  };
  enum class Expect { kSection, kSectionName, kVariable, kRelease } expect = Expect::kSection;
  std::string_view code;
  std::string_view value;
  while (nextLine(code) && nextLine(value)) {
    if (code == "999") continue;  // a comment
    switch (expect) {
      case Expect::kSection:
        if (code != "0" || value != "SECTION") return {};
        expect = Expect::kSectionName;
        break;
      case Expect::kSectionName:
        // Only the first section, and only when it is the HEADER.
        if (code != "2" || value != "HEADER") return {};
        expect = Expect::kVariable;
        break;
      case Expect::kVariable:
        if (code == "0") return {};
        if (code == "9" && value == kReleaseVariable) expect = Expect::kRelease;
        break;
      case Expect::kRelease: {
        if (code != "1") return {};
        std::string release(value);
        return ReleaseNumber(release.c_str()) >= kFirstLaterRelease ? release : std::string();
      }
    }
  }
  return {};
}

}  // namespace dxfkrd
