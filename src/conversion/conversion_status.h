// The error statuses of a conversion run and their meaning in words.
#pragma once

#include <cstdint>
#include <string>

namespace dxfkrd {

inline constexpr uint16_t kStatusOk = 0;
inline constexpr uint16_t kStatusCannotOpenDxf = 1;
inline constexpr uint16_t kStatusCannotCreateKrd = 2;
inline constexpr uint16_t kStatusBlockFile = 3;
// 4: short write (krd_writer.h); 5, 6: the reader (dxf_reader.h).
inline constexpr uint16_t kStatusSectionOrder = 1005;
inline constexpr uint16_t kStatusHeaderNotClosed = 1106;
inline constexpr uint16_t kStatusNoSection = 1130;

// What a status means, in one line: "LINE without one of the groups 8, 10,
// 20, 11, 21". An unknown number gives "unknown error status N".
std::string StatusDescription(uint16_t status);

}  // namespace dxfkrd
