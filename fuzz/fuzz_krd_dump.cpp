// Fuzz target: the KRD reader and the listings behind `dxfkrd dump`, on any
// bytes. The input is copied into a vector of exactly its size, so that a
// read one byte too far is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "krd/krd_dump.h"
#include "krd/krd_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace dxfkrd;
  std::vector<uint8_t> bytes(data, data + size);
  KrdFile file;
  ParseKrd(std::move(bytes), file);
  std::string listing = DumpKrd(file);
  std::string summary = SummariseKrd(file);
  (void)listing;
  (void)summary;
  return 0;
}
