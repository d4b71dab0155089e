// DXF texts in KRD records: the translation of DXF text values into the
// bytes of a KRD text (DOS umlauts become their Windows ANSI letters,
// control characters vanish, and the caret and %% control sequences of DXF
// texts are resolved), and the filling of attribute records, whose tags and
// texts are copied as they stand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "krd/krd_records.h"

namespace dxfkrd {

// Translates the NUL-terminated DXF text `dxf` into `krd` in one pass and
// returns the length of the result. The result is never longer than the
// input; at most krdSize - 1 bytes are stored (the rest is cut) and a NUL
// always follows them. krdSize must be at least 1.
std::size_t TranslateDxfText(const char* dxf, char* krd, std::size_t krdSize);

// Fills an attribute record with the first 31 bytes of tag and the first
// 249 bytes of text, and sets its record length.
void FillAttributeRecord(AttributeRecord& record, const char* tag, const char* text);

// Characters of the drawing's texts that have no place in code page 1252
// and were dropped or written as "?", counted on the calling thread since
// it started: the converters count, `dxfkrd check` compares the count
// before and after an entity.
uint64_t TextCharactersWithoutPlace();
void CountTextCharacterWithoutPlace();

}  // namespace dxfkrd
