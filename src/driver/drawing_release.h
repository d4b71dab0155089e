// The release a DXF drawing's header names ($ACADVER), read from the start
// of the file without converting it: both front ends tell the user when a
// drawing of Release 13 or later, which the default reading mode refuses or
// reads in part, would convert with the rules for later releases.
#pragma once

#include <string>

namespace dxfkrd {

// The first release whose drawings the rules for later releases read
// (AC1012, Release 13).
inline constexpr int kFirstLaterRelease = 1012;

// The most bytes read from the start of a drawing in search of $ACADVER.
inline constexpr std::size_t kReleaseScanBytes = std::size_t{1} << 20;

// The $ACADVER text of the drawing at path ("AC1015") when its HEADER
// section names Release 13 or later; empty when it names an earlier one or
// none, when the file is not a regular file that can be read, or when the
// variable does not come within kReleaseScanBytes.
std::string LaterReleaseOf(const std::string& path);

}  // namespace dxfkrd
