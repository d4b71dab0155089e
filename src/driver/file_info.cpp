// File information: the '#' time formatter and the file header texts.
#include "driver/file_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace dxfkrd {

namespace {

// Gathers what an information box shows about a file. ReadFileInfo takes size and time from the
// open descriptor, reads at most one drawing header into a buffer and passes it, with the number
// of bytes got, to ClassifyFileHeader, which matches the identification against a table and cuts
// the texts out at fixed offsets. FormatFileTime and FileLengthText stand apart and turn plain
// values into text. Output parameters are reset first, so an early return leaves no texts of an
// earlier file behind.
constexpr std::size_t kMaxFormattedLength = 255;
// The short header (symbol and info files) has the drawing header's first
// four texts in their places; its comment follows the creation time.
constexpr std::size_t kShortCommentOffset = kKrdCreationTimeOffset + kKrdHeaderTextSize;

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

struct Identification {
  const char* text;
  FileInfoKind kind;
};
// The kind beside each text selects the header layout and the least length. HeaderText cuts the
// identification at 23 characters, so a longer entry could never match.
const Identification kIdentifications[] = {
    {kKrdMagic, FileInfoKind::kDrawing},
    {"Corvanteworks NPY 3.00", FileInfoKind::kDrawing},
    {"Corvanteworks NPW 0.33", FileInfoKind::kShort},
    {"Corvanteworks NPZ 0.33", FileInfoKind::kShort},
};

// A text field of the header, with its last byte taken as NUL.
std::string HeaderText(const uint8_t* bytes, std::size_t offset, std::size_t width) {
  const char* text = reinterpret_cast<const char*>(bytes + offset);
  // The scan stops at width - 1, so a field without a NUL still ends inside its own bytes. The
  // width must be at least 1, or the subtraction wraps.
  return std::string(text, strnlen(text, width - 1));
}

}  // namespace

std::string FormatFileTime(std::time_t time, const std::string& format) {
  std::tm fields{};
  if (format.empty() || ::localtime_r(&time, &fields) == nullptr) return {};
  std::string out;
  char number[32];
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '#') {
      out += format[i];
      continue;
    }
    if (++i == format.size()) break;
    // Cases that append their own text continue the loop; the numeric ones break out to the shared
    // append of number below. An unknown letter stands for itself, so "##" gives one "#".
    switch (format[i]) {
      case 'D': out += kDayNames[fields.tm_wday % 7]; continue;
      case 'O': out += kMonthNames[fields.tm_mon % 12]; continue;
      case 'p': out += fields.tm_hour < 12 ? "am" : "pm"; continue;
      case 'd': std::snprintf(number, sizeof number, "%d", fields.tm_mday); break;
      case 'o': std::snprintf(number, sizeof number, "%d", fields.tm_mon + 1); break;
      case 'Y': std::snprintf(number, sizeof number, "%d", fields.tm_year + 1900); break;
      // tm_year counts from 1900: 2005 is 105, which gives "05".
      case 'y': std::snprintf(number, sizeof number, "%02d", fields.tm_year % 100); break;
      case 'h': std::snprintf(number, sizeof number, "%d", fields.tm_hour); break;
      case 'a': {
        // Hours 0 and 12 both leave 0 here and are shown as 12; hour 13 gives 1.
        int hour = fields.tm_hour % 12;
        std::snprintf(number, sizeof number, "%d", hour == 0 ? 12 : hour);
        break;
      }
      case 'm': std::snprintf(number, sizeof number, "%02d", fields.tm_min); break;
      case 's': std::snprintf(number, sizeof number, "%02d", fields.tm_sec); break;
      default: out += format[i]; continue;
    }
    out += number;
  }
  if (out.size() > kMaxFormattedLength) out.resize(kMaxFormattedLength);
  return out;
}

FileInfoKind ClassifyFileHeader(const uint8_t* bytes, std::size_t n, FileHeaderTexts& texts) {
  texts = FileHeaderTexts{};
  if (n < kIdentificationSize) return FileInfoKind::kPlain;
  std::string identification = HeaderText(bytes, 0, kIdentificationSize);
  for (const Identification& known : kIdentifications) {
    if (identification != known.text) continue;
    if (known.kind == FileInfoKind::kDrawing) {
      // Checked before any text is cut out, because the offsets below reach up to the end of the
      // comment.
      if (n < kDrawingHeaderSize) return FileInfoKind::kPlain;
      texts.lastEditor = HeaderText(bytes, kKrdLastEditorOffset, kKrdHeaderTextSize);
      texts.lastEditionTime = HeaderText(bytes, kKrdLastEditionTimeOffset, kKrdHeaderTextSize);
      texts.comment = HeaderText(bytes, kKrdCommentOffset, kKrdCommentSize);
    } else {
      if (n < kShortHeaderSize) return FileInfoKind::kPlain;
      texts.comment = HeaderText(bytes, kShortCommentOffset, kKrdCommentSize);
    }
    texts.title = HeaderText(bytes, kKrdTitleOffset, kKrdTitleSize);
    texts.theme = HeaderText(bytes, kKrdThemeOffset, kKrdHeaderTextSize);
    texts.creator = HeaderText(bytes, kKrdCreatorOffset, kKrdHeaderTextSize);
    texts.creationTime = HeaderText(bytes, kKrdCreationTimeOffset, kKrdHeaderTextSize);
    return known.kind;
  }
  return FileInfoKind::kPlain;
}

FileInfoRead ReadFileInfo(const std::string& path, FileInfo& info) {
  info = FileInfo{};
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before the check for a
  // regular file could turn it down.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileInfoRead::kCannotOpen;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return FileInfoRead::kNoStatus;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileInfoRead::kCannotOpen;
  }
  info.size = static_cast<int64_t>(st.st_size);
  info.modified = st.st_mtime;
  std::array<uint8_t, kDrawingHeaderSize> header{};
  std::size_t got = 0;
  // One read may return fewer bytes than asked, so reading goes on until the header is full or a
  // read gives nothing more; a shorter file is classified by what was got.
  while (got < header.size()) {
    ssize_t n = ::read(fd, header.data() + got, header.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  info.kind = ClassifyFileHeader(header.data(), got, info.header);
  if (info.kind != FileInfoKind::kPlain) info.identification = HeaderText(header.data(), 0, kIdentificationSize);
  return FileInfoRead::kRead;
}

std::string FileLengthText(int64_t size) {
  char text[64];
  std::snprintf(text, sizeof text, "%lld %s", static_cast<long long>(size), "bytes");
  return text;
}

}  // namespace dxfkrd
