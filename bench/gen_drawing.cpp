// gen_drawing: writes a realistic R12 DXF drawing of a requested size, for
// the benchmarks and bench/compare. The same size and seed always give the
// same bytes.
//
// Usage: gen_drawing SIZE [OUTPUT] [--seed N]
//   SIZE    bytes, or with K, M, G (powers of 1024): 10M, 100M, 1G
//   OUTPUT  the file to write (default: standard output)
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "drawing_generator.h"

namespace {

int Usage(const char* message) {
  std::fprintf(stderr, "gen_drawing: %s\nUsage: gen_drawing SIZE [OUTPUT] [--seed N]\n", message);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t size = 0;
  uint64_t seed = 1;
  std::string output;
  int operands = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--seed") {
      if (i + 1 == argc) return Usage("option '--seed' needs a number");
      seed = dxfkrd::bench::ParseDrawingSize(argv[++i]);
    } else if (arg == "-h" || arg == "--help") {
      std::printf("Usage: gen_drawing SIZE [OUTPUT] [--seed N]\n"
                  "Writes a realistic R12 DXF drawing of about SIZE bytes (10M, 100M, 1G).\n");
      return 0;
    } else if (operands == 0) {
      size = dxfkrd::bench::ParseDrawingSize(arg);
      if (size == 0) return Usage("SIZE must be a number of bytes, optionally with K, M or G");
      ++operands;
    } else if (operands == 1) {
      output = arg;
      ++operands;
    } else {
      return Usage("too many operands");
    }
  }
  if (operands == 0) return Usage("missing SIZE");

  std::FILE* file = output.empty() ? stdout : std::fopen(output.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "gen_drawing: cannot create %s: %s\n", output.c_str(), std::strerror(errno));
    return 1;
  }
  dxfkrd::bench::DrawingGenerator generator(size, seed, [file](const char* bytes, std::size_t n) {
    return std::fwrite(bytes, 1, n, file) == n;
  });
  bool ok = generator.Run();
  if (file != stdout) ok = std::fclose(file) == 0 && ok;
  else ok = std::fflush(stdout) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "gen_drawing: writing %s failed\n", output.empty() ? "the output" : output.c_str());
    if (!output.empty()) std::remove(output.c_str());
    return 1;
  }
  std::fprintf(stderr, "gen_drawing: %llu bytes, %llu entities\n",
               static_cast<unsigned long long>(generator.BytesWritten()),
               static_cast<unsigned long long>(generator.EntityCount()));
  return 0;
}
