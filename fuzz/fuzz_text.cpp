// Fuzz target: TranslateDxfText on any text and any size of result buffer.
// The first byte chooses the buffer size (1 to 256 bytes, allocated to its
// exact size), the rest is the DXF text. Checks: the result is
// NUL-terminated within the buffer, its length is the one returned and
// never more than the input's, and a cut result is the start of the uncut
// one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entities/dxf_text.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz_text: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t krdSize = static_cast<std::size_t>(data[0]) + 1;
  std::vector<char> dxf(data + 1, data + size);
  dxf.push_back('\0');
  std::size_t inputLength = std::strlen(dxf.data());

  std::vector<char> krd(krdSize);
  std::size_t length = dxfkrd::TranslateDxfText(dxf.data(), krd.data(), krd.size());
  if (length >= krdSize) Broken("result does not fit its buffer");
  if (krd[length] != '\0') Broken("result not NUL-terminated at its length");
  if (length > inputLength) Broken("result longer than the input");

  std::vector<char> whole(inputLength + 1);
  std::size_t wholeLength = dxfkrd::TranslateDxfText(dxf.data(), whole.data(), whole.size());
  if (wholeLength > inputLength || whole[wholeLength] != '\0') Broken("uncut result malformed");
  if (length > wholeLength || std::memcmp(krd.data(), whole.data(), length) != 0) {
    Broken("a cut result is not the start of the uncut one");
  }
  if (wholeLength < krdSize - 1 && length != wholeLength) Broken("a result that fits was cut");
  return 0;
}
