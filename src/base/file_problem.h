// Why a file could not be used, in the system's words: "No such file or
// directory", "Permission denied", "Is a directory", and for the kinds of
// file that are never read as drawings, settings or KRD files (a FIFO, a
// device, a socket) words of our own, since the system has none.
#pragma once

#include <string>

namespace dxfkrd {

// The reason for a failure on path: the kind of the file when it exists and
// is not a regular file, else the text of savedErrno.
std::string FileProblemText(const std::string& path, int savedErrno);

// True when path exists and is something other than a regular file; then
// reason says what it is. Asked before a file is opened, so that opening
// never blocks on a FIFO.
bool IsNonRegularFile(const std::string& path, std::string& reason);

}  // namespace dxfkrd
