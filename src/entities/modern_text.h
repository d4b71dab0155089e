// Texts of drawings of Release 13 and later: their characters are decoded
// in the drawing's character set (UTF-8 from Release 2007 on, else the code
// page of the header's $DWGCODEPAGE) and written in code page 1252, with
// "?" for what has no place there. TEXT values keep their %% and caret
// sequences and may hold \U+XXXX escapes; MTEXT values also carry the
// paragraph and formatting codes of multi-line texts, which are removed,
// leaving one text per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reader/modern_state.h"

namespace dxfkrd {

// The character set that a $DWGCODEPAGE value names (any case): ANSI_1250,
// DOS437 and DOS850 have their own; ANSI_1252 and every other name give
// code page 1252.
TextEncoding EncodingOfCodePage(const char* name);

// The number of the release that a $ACADVER value names (AC1015: 1015); 0
// for a value not of that form.
int ReleaseNumber(const char* acadver);

// The character set of a drawing of a release (AC1021 and later: UTF-8),
// else codePage.
TextEncoding EncodingOfRelease(int release, TextEncoding codePage);

// Translates the NUL-terminated TEXT value `dxf` into `krd` in code page
// 1252 and returns the length of the result: %%d, %%p, %%c (and %%%, %%nnn)
// become their characters, %%u and %%o vanish, a caret and the byte after
// it vanish ("^ " gives "^"), control characters vanish and \U+XXXX gives
// its character. At most krdSize - 1 bytes are stored, then a NUL.
// Characters without a place in code page 1252 are counted in *unmapped
// (when given) here and below.
std::size_t TranslateModernText(TextEncoding encoding, const char* dxf, char* krd,
                                std::size_t krdSize, int32_t* unmapped = nullptr);

// Only the character set of `dxf` changed to code page 1252, every character
// kept as it stands (attribute tags and values), at most 255 of them: the
// result, valid up to the next call for the same state (dxf itself when it
// needs no change, valid as long as dxf is).
const char* Cp1252TextOf(ModernState& modern, TextEncoding encoding, const char* dxf,
                         int32_t* unmapped = nullptr);

// A name (of a layer, a line type, a block) in code page 1252, every
// character kept: dxf itself when it is plain ASCII, else buffer, which
// takes at most size - 1 bytes and a NUL.
const char* Cp1252NameOf(TextEncoding encoding, const char* dxf, char* buffer, std::size_t size);

// The lines of an MTEXT value in code page 1252: \P (and \N, \X) end a
// line; \~ is a space; {, } and the codes \f, \F, \H, \W, \Q, \T, \A, \C,
// \c, \p (each up to its ";") and \L, \l, \O, \o, \K, \k vanish; \S a^b;
// (also a/b, a#b) gives "a/b"; \\, \{, \} give the character; \U+XXXX
// gives its character; the %% codes are those of TEXT. There is always at
// least one line.
void MtextLines(TextEncoding encoding, const char* dxf, std::vector<std::string>& lines,
                int32_t* unmapped = nullptr);

}  // namespace dxfkrd
