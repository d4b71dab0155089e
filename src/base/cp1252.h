// Conversion between UTF-8 (file names, the terminal, Qt) and Windows ANSI
// (code page 1252), the character set of every text in a KRD file.
#pragma once

#include <string>
#include <string_view>

namespace dxfkrd {

// UTF-8 to code page 1252; characters without a place in it, and bytes that
// are not valid UTF-8, become "?".
std::string Utf8ToCp1252(std::string_view utf8);

// One Unicode character in code page 1252; "?" when it has no place there.
char CodePointToCp1252(char32_t c);

// The Unicode character of a code page 1252 byte; U+FFFD for the five
// unassigned bytes.
char32_t Cp1252ToCodePoint(unsigned char byte);

// Code page 1252 to UTF-8; the five unassigned bytes become U+FFFD.
std::string Cp1252ToUtf8(std::string_view cp1252);

// A UTF-8 text from a file made safe for a terminal: the control
// characters (bytes 0x00 to 0x1F and 0x7F, U+0080 to U+009F, and the bytes
// 0x80 to 0x9F outside a whole UTF-8 sequence) written as \xHH or \u00HH,
// so that a drawing, a KRD file or a name cannot move the cursor, change
// colours or send answers to the terminal. Other bytes stay. Every text
// from outside (names, file contents, arguments, the environment) goes
// through it before it is shown.
std::string EscapeControlCharacters(std::string_view utf8);

}  // namespace dxfkrd
