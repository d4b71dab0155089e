// Fuzz target: drawing a KRD file, as `dxfkrd preview` does, on any bytes:
// once onto a canvas that only takes the primitives (the reader, the block
// list and the references), once through cairo into a small PNG picture.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "preview/cairo_preview.h"
#include "preview/krd_preview.h"

namespace {

class TakingCanvas : public dxfkrd::PreviewCanvas {
 public:
  bool BeginPage(double, double, uint32_t, std::string_view) override { return true; }
  void Stroke(const dxfkrd::PreviewPath& path, const dxfkrd::StrokeStyle&) override { steps += path.steps.size(); }
  void Fill(const dxfkrd::PreviewPath& path, uint32_t) override { steps += path.steps.size(); }
  void Dot(const dxfkrd::PlacementTransform&, dxfkrd::PlanePoint, uint32_t) override { ++steps; }
  void Text(std::string_view text, const dxfkrd::PlacementTransform&, uint32_t) override { steps += text.size(); }
  bool EndPage() override { return true; }
  const std::string& error() const override { return error_; }
  std::size_t steps = 0;

 private:
  std::string error_;
};

// A private directory for the input file and the picture, made once.
const std::string& WorkDirectory() {
  static const std::string directory = [] {
    char pattern[] = "/tmp/dxfkrd-fuzz-preview-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace dxfkrd;
  const std::string input = WorkDirectory() + "/input.krd";
  std::FILE* file = std::fopen(input.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  // A smaller budget than the program's: references to references stop
  // soon, so that one input takes milliseconds, not seconds.
  constexpr uint64_t kFuzzReferenceBudget = 20000;
  PreviewFileOptions options;
  options.format = PreviewFormat::kPng;
  options.widthPixels = 32;
  options.draw.referenceBudget = kFuzzReferenceBudget;
  TakingCanvas canvas;
  DrawKrdPreview(input, canvas, options.draw);
  WritePreviewFile(input, WorkDirectory() + "/picture.png", options);
  return 0;
}
