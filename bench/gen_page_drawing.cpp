// gen_page_drawing: writes an R12 DXF drawing whose every entity lies on the
// A4 page the default settings give (0 to 210 by 0 to 297 drawing units),
// for the preview benchmarks. Unlike gen_drawing, whose drawing lies mostly
// beside the page, this one covers the page densely, so that what is timed
// is the drawing library's work on the page.
//
// Usage: gen_page_drawing KIND COUNT [OUTPUT] [--seed N]
//   KIND   lines: COUNT random lines from one side of the page to another,
//                 crossing each other everywhere, all in the layer's colour;
//          dense: COUNT entities, mixed: crossing lines, short lines, texts,
//                 circles and arcs, a fifth of them in dashed line types.
//   COUNT  how many entities
//   OUTPUT the file to write (default: standard output)
// The same arguments always give the same bytes.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr double kPageWidth = 210.0;
constexpr double kPageHeight = 297.0;

int Usage(const char* message) {
  std::fprintf(stderr, "gen_page_drawing: %s\nUsage: gen_page_drawing lines|dense COUNT [OUTPUT] [--seed N]\n",
               message);
  return 2;
}

// A fixed pseudo-random sequence (64-bit LCG, the high bits used).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 2 + 1) {}
  // A number in [0, 1).
  double Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }
  double Between(double low, double high) { return low + (high - low) * Next(); }

 private:
  uint64_t state_;
};

class Writer {
 public:
  explicit Writer(std::FILE* out) : out_(out) {}
  void Group(int code, std::string_view value) {
    text_ += std::to_string(code);
    text_ += '\n';
    text_ += value;
    text_ += '\n';
    if (text_.size() > (1u << 20)) Drain();
  }
  void Group(int code, double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    Group(code, std::string_view(buffer, error == std::errc() ? end - buffer : 0));
  }
  bool Drain() {
    bool ok = std::fwrite(text_.data(), 1, text_.size(), out_) == text_.size();
    text_.clear();
    return ok;
  }

 private:
  std::FILE* out_;
  std::string text_;
};

// A point on one of the page's four sides.
void PointOnSide(Random& random, int side, double& x, double& y) {
  switch (side) {
    case 0: x = 0.0; y = random.Between(0.0, kPageHeight); break;
    case 1: x = kPageWidth; y = random.Between(0.0, kPageHeight); break;
    case 2: x = random.Between(0.0, kPageWidth); y = 0.0; break;
    default: x = random.Between(0.0, kPageWidth); y = kPageHeight; break;
  }
}

void Tables(Writer& out) {
  out.Group(0, "SECTION");
  out.Group(2, "TABLES");
  out.Group(0, "TABLE");
  out.Group(2, "LTYPE");
  out.Group(70, "2");
  // name, pattern length, dash, gap
  const struct { const char* name; double dash, gap; } kTypes[] = {{"DASHED", 2.0, -1.0}, {"DOTTED", 0.2, -0.8}};
  for (const auto& type : kTypes) {
    out.Group(0, "LTYPE");
    out.Group(2, type.name);
    out.Group(70, "0");
    out.Group(3, type.name);
    out.Group(72, "65");
    out.Group(73, "2");
    out.Group(40, type.dash - type.gap);
    out.Group(49, type.dash);
    out.Group(49, type.gap);
  }
  out.Group(0, "ENDTAB");
  out.Group(0, "ENDSEC");
}

void CrossingLine(Writer& out, Random& random, const char* lineType) {
  int from = static_cast<int>(random.Next() * 4);
  int to = (from + 1 + static_cast<int>(random.Next() * 3)) % 4;
  double x1, y1, x2, y2;
  PointOnSide(random, from, x1, y1);
  PointOnSide(random, to, x2, y2);
  out.Group(0, "LINE");
  out.Group(8, "0");
  if (lineType != nullptr) out.Group(6, lineType);
  out.Group(10, x1);
  out.Group(20, y1);
  out.Group(11, x2);
  out.Group(21, y2);
}

void DenseEntity(Writer& out, Random& random, uint64_t index) {
  const char* lineType = index % 5 == 0 ? (index % 10 == 0 ? "DASHED" : "DOTTED") : nullptr;
  const double x = random.Between(0.0, kPageWidth), y = random.Between(0.0, kPageHeight);
  // Most entities take the layer's colour; one in eight has its own.
  const std::string colour = index % 8 == 3 ? std::to_string(1 + static_cast<int>(random.Next() * 7)) : "256";
  switch (index % 8) {
    case 0:
    case 1:
      CrossingLine(out, random, lineType);
      return;
    case 2:
    case 3:
      out.Group(0, "LINE");
      out.Group(8, "0");
      if (lineType != nullptr) out.Group(6, lineType);
      out.Group(62, colour);
      out.Group(10, x);
      out.Group(20, y);
      out.Group(11, x + random.Between(-10.0, 10.0));
      out.Group(21, y + random.Between(-10.0, 10.0));
      return;
    case 4:
    case 5:
      out.Group(0, "TEXT");
      out.Group(8, "0");
      out.Group(62, colour);
      out.Group(10, x);
      out.Group(20, y);
      out.Group(40, random.Between(1.0, 5.0));
      out.Group(1, index % 16 == 4 ? "Schnitt A-A" : "Pos. " + std::to_string(index % 1000));
      out.Group(50, random.Between(0.0, 360.0));
      return;
    case 6:
      out.Group(0, "CIRCLE");
      out.Group(8, "0");
      if (lineType != nullptr) out.Group(6, lineType);
      out.Group(62, colour);
      out.Group(10, x);
      out.Group(20, y);
      out.Group(40, random.Between(0.5, 30.0));
      return;
    default:
      out.Group(0, "ARC");
      out.Group(8, "0");
      if (lineType != nullptr) out.Group(6, lineType);
      out.Group(62, colour);
      out.Group(10, x);
      out.Group(20, y);
      out.Group(40, random.Between(0.5, 30.0));
      out.Group(50, random.Between(0.0, 360.0));
      out.Group(51, random.Between(0.0, 360.0));
      return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view kind;
  uint64_t count = 0, seed = 1;
  std::string output;
  int operands = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--seed") {
      if (i + 1 == argc) return Usage("option '--seed' needs a number");
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (operands == 0) {
      kind = arg;
      if (kind != "lines" && kind != "dense") return Usage("KIND must be lines or dense");
      ++operands;
    } else if (operands == 1) {
      count = std::strtoull(argv[i], nullptr, 10);
      if (count == 0) return Usage("COUNT must be a positive number");
      ++operands;
    } else if (operands == 2) {
      output = arg;
      ++operands;
    } else {
      return Usage("too many operands");
    }
  }
  if (operands < 2) return Usage("missing KIND or COUNT");
  std::FILE* file = output.empty() ? stdout : std::fopen(output.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "gen_page_drawing: cannot create %s: %s\n", output.c_str(), std::strerror(errno));
    return 1;
  }
  Writer out(file);
  Random random(seed);
  Tables(out);
  out.Group(0, "SECTION");
  out.Group(2, "ENTITIES");
  for (uint64_t i = 0; i < count; ++i) {
    if (kind == "lines") {
      CrossingLine(out, random, nullptr);
    } else {
      DenseEntity(out, random, i);
    }
  }
  out.Group(0, "ENDSEC");
  out.Group(0, "EOF");
  bool ok = out.Drain();
  if (file != stdout) ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "gen_page_drawing: cannot write %s: %s\n", output.empty() ? "the drawing" : output.c_str(),
                 std::strerror(errno));
    return 1;
  }
  return 0;
}
