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
// Statuses of the run itself, beyond the DXF and KRD faults (numbers above
// every status that a drawing's content can give):
// 2000: the run was stopped from outside (a stop flag, the user interface).
// 2001: the KRD file would pass the size limit of the run.
inline constexpr uint16_t kStatusStopped = 2000;
inline constexpr uint16_t kStatusOutputLimit = 2001;

// What a status means, in one line: "LINE without one of the groups 8, 10,
// 20, 11, 21". An unknown number gives "unknown error status N".
std::string StatusDescription(uint16_t status);

}  // namespace dxfkrd
