// What the file information box shows about a file: its size and
// last-write time, formatted with '#' templates, and for the drafting
// program's own file kinds (recognised by the identification text at the
// start of the file) the descriptive texts of the file header.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "krd/krd_records.h"

namespace dxfkrd {

// The '#' template formatter: #D day name, #O month name, #d day of month,
// #o month number, #Y year, #y year in the century (two digits), #h hour
// 0..23, #a hour 1..12, #m minutes and #s seconds (two digits), #p "am" or
// "pm"; "#" followed by any other character gives that character, a "#" at
// the end nothing. The time is broken into the local calendar; a time that
// cannot be, or an empty template, gives empty text. At most 255
// characters.
std::string FormatFileTime(std::time_t time, const std::string& format);

// Templates of the box.
inline constexpr char kFileDateTemplate[] = "#D, #O #d #Y";
inline constexpr char kFileTimeTemplate[] = "#a:#m #p";

enum class FileInfoKind {
  kDrawing = 0,  // drawing and library files: the full header
  kShort = 1,    // symbol and info files: without last editor and edition time
  kPlain = 2,    // any other file
};

// The header texts in the file's 8-bit character set (Windows ANSI), each
// cut at its first NUL and at 63 characters (the comment at 255).
struct FileHeaderTexts {
  std::string title;
  std::string theme;
  std::string creator;
  std::string creationTime;
  std::string lastEditor;       // drawing form only
  std::string lastEditionTime;  // drawing form only
  std::string comment;
};

// The drawing header runs to the end of its comment; the short one has
// no last editor and edition time.
inline constexpr std::size_t kIdentificationSize = kKrdIdentificationSize;
inline constexpr std::size_t kDrawingHeaderSize = kKrdCommentOffset + kKrdCommentSize;
inline constexpr std::size_t kShortHeaderSize = kDrawingHeaderSize - 2 * kKrdHeaderTextSize;

// The kind of a file from its first bytes (n of them), with the header
// texts filled for the drafting program's kinds. The identification is the
// NUL-terminated text of the first 24 bytes (byte 23 counts as its end),
// compared exactly; a header that is not there in full makes a plain file.
FileInfoKind ClassifyFileHeader(const uint8_t* bytes, std::size_t n, FileHeaderTexts& texts);

struct FileInfo {
  int64_t size = 0;
  std::time_t modified = 0;
  FileInfoKind kind = FileInfoKind::kPlain;
  std::string identification;  // of a drafting program's kind, else empty
  FileHeaderTexts header;
};

enum class FileInfoRead {
  kRead,
  kCannotOpen,  // missing, not a regular file, or not readable
  kNoStatus,    // size and time cannot be asked
};

// Opens the file, asks its size and last-write time and reads its header.
FileInfoRead ReadFileInfo(const std::string& path, FileInfo& info);

// "1234 bytes"
std::string FileLengthText(int64_t size);

}  // namespace dxfkrd
