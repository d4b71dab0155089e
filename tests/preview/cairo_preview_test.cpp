// Preview files: the page size of PDF, SVG and PNG output, where things land
// on a PNG picture, and what a failure leaves behind.
#include "preview/cairo_preview.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <zlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::Group;

constexpr char kBase64Digits[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A 100 x 50 mm page with a red 10 mm square in its upper left corner and a
// green one in its lower right corner (the DXF origin is the page's lower left
// corner), and a blue band across the middle.
std::string SmallPageKrd(const test::TempDir& dir) {
  ConversionSettings settings = DefaultSettings();
  settings.pageFormat = 0;
  settings.pageOrientation = 0;
  settings.pageWidth = 100.0;
  settings.pageHeight = 50.0;
  settings.originX = -50.0;
  settings.originY = -25.0;
  auto square = [](const char* colour, int x, int y) {
    auto n = [](int v) { return std::to_string(v); };
    return std::vector<Group>{{0, "SOLID"}, {8, "0"},  {62, colour}, {10, n(x)},      {20, n(y)},
                              {11, n(x + 10)}, {21, n(y)}, {12, n(x)}, {22, n(y + 10)}, {13, n(x + 10)},
                              {23, n(y + 10)}};
  };
  // A thin line and a circle across the page.
  std::vector<Group> entities = {{0, "LINE"},   {8, "0"},  {62, "6"},  {10, "0"}, {20, "0"}, {11, "100"},
                                 {21, "50"},    {0, "CIRCLE"}, {8, "0"}, {62, "4"}, {10, "50"}, {20, "25"},
                                 {40, "20"}};
  std::vector<Group> red = square("1", 0, 40);
  entities.insert(entities.end(), red.begin(), red.end());
  std::vector<Group> green = square("3", 90, 0);
  entities.insert(entities.end(), green.begin(), green.end());
  // A blue band 2 mm wide across the middle from a block placed far
  // beside the page: the reference must not be left out, nor the one
  // segment of its polyline that crosses the page.
  std::vector<Group> band = {{0, "INSERT"}, {8, "0"}, {2, "BAND"}, {10, "1050"}, {20, "25"}, {62, "5"}};
  entities.insert(entities.end(), band.begin(), band.end());
  std::vector<Group> blocks = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "BAND"}, {10, "0"}, {20, "0"},
                               {0, "POLYLINE"}, {8, "0"}, {62, "5"}, {66, "1"}, {40, "2"}, {41, "2"},
                               {0, "VERTEX"}, {8, "0"}, {10, "100"}, {20, "0"},
                               {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"},
                               {0, "VERTEX"}, {8, "0"}, {10, "-1100"}, {20, "0"},
                               {0, "VERTEX"}, {8, "0"}, {10, "-1100"}, {20, "100"}, {0, "SEQEND"},
                               {0, "ENDBLK"}, {0, "ENDSEC"}};
  test::ConversionOutcome outcome = test::ConvertDxf(test::DrawingWithEntities(entities, blocks), settings);
  EXPECT_EQ(outcome.status, 0);
  std::string path = dir.File("small.krd");
  test::WriteFile(path, std::string(outcome.bytes.begin(), outcome.bytes.end()));
  return path;
}

PreviewFileOptions OptionsFor(PreviewFormat format) {
  PreviewFileOptions options;
  options.format = format;
  return options;
}

TEST(CairoPreview, PdfAndSvgPagesHaveTheHeadersSize) {
  test::TempDir dir;
  std::string krd = SmallPageKrd(dir);
  PreviewReport pdf = WritePreviewFile(krd, dir.File("p.pdf"), OptionsFor(PreviewFormat::kPdf));
  ASSERT_TRUE(pdf.ok) << pdf.error;
  std::string pdfText = test::ReadFile(dir.File("p.pdf"));
  EXPECT_EQ(pdfText.rfind("%PDF-", 0), 0u);
  // 100 x 50 mm in points of 1/72 inch.
  EXPECT_NE(pdfText.find("/MediaBox [ 0 0 283.464567 141.732283 ]"), std::string::npos);

  PreviewReport svg = WritePreviewFile(krd, dir.File("p.svg"), OptionsFor(PreviewFormat::kSvg));
  ASSERT_TRUE(svg.ok) << svg.error;
  EXPECT_NE(test::ReadFile(dir.File("p.svg")).find("width=\"100mm\" height=\"50mm\" viewBox=\"0 0 100 50\""),
            std::string::npos);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"p.pdf", "p.svg", "small.krd"}));
}

TEST(CairoPreview, PngPictureSizeAndPlacement) {
  test::TempDir dir;
  std::string krd = SmallPageKrd(dir);
  struct Case {
    double dpi;
    int width;
    int pixelsWide, pixelsHigh;
  };
  for (const Case& c : {Case{96, 0, 378, 189}, Case{96, 500, 500, 250}, Case{254, 0, 1000, 500}}) {
    PreviewFileOptions options = OptionsFor(PreviewFormat::kPng);
    options.dpi = c.dpi;
    options.widthPixels = c.width;
    options.draw.background = 0x000000;
    PreviewReport report = WritePreviewFile(krd, dir.File("p.png"), options);
    ASSERT_TRUE(report.ok) << report.error;
    cairo_surface_t* image = cairo_image_surface_create_from_png(dir.File("p.png").c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    EXPECT_EQ(w, c.pixelsWide);
    EXPECT_EQ(h, c.pixelsHigh);
    cairo_surface_flush(image);
    auto pixel = [&](double xShare, double yShare) {
      const unsigned char* data = cairo_image_surface_get_data(image);
      int x = static_cast<int>(xShare * w), y = static_cast<int>(yShare * h);
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(image));
      return row[x] & 0xFFFFFF;  // 0xRRGGBB
    };
    EXPECT_EQ(pixel(0.05, 0.1), 0xFF0000u) << "red square, upper left";
    EXPECT_EQ(pixel(0.95, 0.9), 0x00FF00u) << "green square, lower right";
    EXPECT_EQ(pixel(0.5, 0.3), 0x000000u) << "black drawing area";
    EXPECT_EQ(pixel(0.75, 0.5), 0x0000FFu) << "the band of a block placed beside the page";
    cairo_surface_destroy(image);
  }
}

// Drawn in bands on several threads, a picture is the one drawn on one:
// nothing lost or drawn twice along the seams, the bands' compressed rows
// one valid picture.
TEST(CairoPreview, PngBandsJoinWithoutSeams) {
  test::TempDir dir;
  std::string krd = SmallPageKrd(dir);
  auto draw = [&](int threads, const std::string& name) {
    PreviewFileOptions options = OptionsFor(PreviewFormat::kPng);
    options.dpi = 254;  // 1000 x 500 pixels
    options.pngThreads = threads;
    PreviewReport report = WritePreviewFile(krd, dir.File(name), options);
    EXPECT_TRUE(report.ok) << report.error;
    cairo_surface_t* image = cairo_image_surface_create_from_png(dir.File(name).c_str());
    EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << threads << " threads";
    cairo_surface_flush(image);
    return image;
  };
  cairo_surface_t* one = draw(1, "one.png");
  cairo_surface_t* bands = draw(kMaxPngThreads, "bands.png");
  ASSERT_EQ(cairo_image_surface_get_height(one), 500);
  ASSERT_EQ(cairo_image_surface_get_height(bands), 500);
  int largest = 0, differing = 0;
  for (int y = 0; y < 500; ++y) {
    auto row = [y](cairo_surface_t* image) {
      return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                               y * cairo_image_surface_get_stride(image));
    };
    for (int x = 0; x < 1000; ++x) {
      uint32_t a = row(one)[x], b = row(bands)[x];
      if (a == b) continue;
      ++differing;
      for (int shift : {0, 8, 16}) {
        largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
      }
    }
  }
  EXPECT_EQ(differing, 0) << "largest difference " << largest;
  cairo_surface_destroy(one);
  cairo_surface_destroy(bands);
}

// When the system refuses threads, a picture is drawn in as many bands as
// threads did start, and the drawing fails with the reason, without a
// crash, when not one starts. The refusals come from the limit on a user's
// processes, so each drawing runs in a child process under a user id of its
// own (root is not held to the limit).
TEST(CairoPreview, RefusedThreadsGiveFewerBandsOrAnError) {
  if (::geteuid() != 0) GTEST_SKIP() << "taking a user id of its own needs root";
  test::TempDir dir;
  std::string krd = SmallPageKrd(dir);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  PreviewFileOptions options = OptionsFor(PreviewFormat::kPng);
  options.dpi = 254;  // 500 rows: kMaxPngThreads bands
  // Draws name with the user's processes limited to the child's own
  // threads and `extra` more; the exit status of the child is returned, the
  // error is in name.error. A thread started first lets a sanitizer start
  // the one of its own that it starts with a program's first.
  auto drawLimited = [&](rlim_t extra, const std::string& name) {
    pid_t child = ::fork();
    if (child == 0) {
      // Whatever happens, the child never returns into the test program:
      // an exception ends it as it ends the command.
      [&]() noexcept {
        constexpr uid_t kOwnUser = 4200042;
        std::thread([] {}).join();
        // A joined thread may still be listed for a moment as it exits: the
        // count is taken once it has stayed the same for 20 ms.
        std::size_t tasks = test::DirectoryEntries("/proc/self/task").size();
        for (int still = 0, polls = 0; still < 20 && polls < 1000; ++polls) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          const std::size_t now = test::DirectoryEntries("/proc/self/task").size();
          still = now == tasks ? still + 1 : 0;
          tasks = now;
        }
        const rlim_t processes = tasks + extra;
        const rlimit limit{processes, processes};
        if (::setgid(kOwnUser) != 0 || ::setuid(kOwnUser) != 0 || ::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(3);
        PreviewReport report = WritePreviewFile(krd, dir.File(name), options);
        test::WriteFile(dir.File(name + ".error"), report.error);
        ::_exit(report.ok ? 0 : 1);  // no exit handlers: the parent's test goes on
      }();
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  };
  ASSERT_EQ(drawLimited(0, "none.png"), 1);
  EXPECT_EQ(test::ReadFile(dir.File("none.png.error")),
            "cannot draw the picture: cannot start a thread to draw it: Resource temporarily unavailable");
  EXPECT_FALSE(test::FileExists(dir.File("none.png")));
  // One thread more: the picture in fewer bands, as one thread draws it.
  // (The system may count a task of the child a moment longer than it
  // lives, so one more is allowed once before the run counts as failed.)
  int fewer = drawLimited(1, "one.png");
  if (fewer != 0) fewer = drawLimited(2, "one.png");
  ASSERT_EQ(fewer, 0) << test::ReadFile(dir.File("one.png.error"));
  options.pngThreads = 1;
  PreviewReport report = WritePreviewFile(krd, dir.File("reference.png"), options);
  ASSERT_TRUE(report.ok) << report.error;
  auto pixels = [](const std::string& path) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    std::string bytes;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(image);
      bytes.assign(reinterpret_cast<const char*>(cairo_image_surface_get_data(image)),
                   static_cast<std::size_t>(cairo_image_surface_get_stride(image)) *
                       static_cast<std::size_t>(cairo_image_surface_get_height(image)));
    }
    cairo_surface_destroy(image);
    return bytes;
  };
  const std::string drawn = pixels(dir.File("one.png"));
  EXPECT_FALSE(drawn.empty());
  EXPECT_TRUE(drawn == pixels(dir.File("reference.png")));
}

TEST(CairoPreview, AFailureLeavesTheOutputAsItWas) {
  test::TempDir dir;
  std::string krd = SmallPageKrd(dir);
  std::string bytes = test::ReadFile(krd);
  test::WriteFile(dir.File("cut.krd"), bytes.substr(0, bytes.size() - 10));
  test::WriteFile(dir.File("p.png"), "keep");
  PreviewReport cut = WritePreviewFile(dir.File("cut.krd"), dir.File("p.png"), OptionsFor(PreviewFormat::kPng));
  EXPECT_FALSE(cut.ok);
  EXPECT_TRUE(cut.malformed);

  PreviewFileOptions huge = OptionsFor(PreviewFormat::kPng);
  huge.widthPixels = kMaxPngSide;  // 16384 x 8192 pixels: more than may be drawn in all
  PreviewReport tooLarge = WritePreviewFile(krd, dir.File("p.png"), huge);
  EXPECT_FALSE(tooLarge.ok);
  EXPECT_EQ(tooLarge.error.rfind("the picture would be 16384 x 8192 pixels", 0), 0u) << tooLarge.error;

  PreviewReport noDirectory = WritePreviewFile(krd, dir.File("no/p.png"), OptionsFor(PreviewFormat::kPng));
  EXPECT_FALSE(noDirectory.ok);
  EXPECT_EQ(noDirectory.error, "cannot create " + dir.File("no/p.png") + ": No such file or directory");

  EXPECT_TRUE(test::ReadFile(dir.File("p.png")) == "keep");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"cut.krd", "p.png", "small.krd"}));
}

TEST(CairoPreview, ALongNameFitsAndALinkIsWrittenThrough) {
  test::TempDir dir;
  std::string krd = SmallPageKrd(dir);
  const std::string longName = std::string(248, 'p') + ".svg";  // 252 characters: a legal name
  PreviewReport longOne = WritePreviewFile(krd, dir.File(longName), OptionsFor(PreviewFormat::kSvg));
  EXPECT_TRUE(longOne.ok) << longOne.error;
  EXPECT_NE(test::ReadFile(dir.File(longName)).find("<svg"), std::string::npos);

  test::WriteFile(dir.File("real.svg"), "old");
  std::filesystem::create_symlink("real.svg", dir.File("link.svg"));
  PreviewReport linked = WritePreviewFile(krd, dir.File("link.svg"), OptionsFor(PreviewFormat::kSvg));
  EXPECT_TRUE(linked.ok) << linked.error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.svg"))) << "the link stays a link";
  EXPECT_NE(test::ReadFile(dir.File("real.svg")).find("<svg"), std::string::npos);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.svg", longName, "real.svg", "small.krd"}));
}

// A 100 x 20 mm page with a red "L" of the given height (mm) whose
// insertion point lies 20 mm below the page's lower left corner.
std::string LetterKrd(const test::TempDir& dir, const std::string& name, const std::string& height) {
  ConversionSettings settings = DefaultSettings();
  settings.pageFormat = 0;
  settings.pageOrientation = 0;
  settings.pageWidth = 100.0;
  settings.pageHeight = 20.0;
  settings.originX = -50.0;
  settings.originY = -10.0;
  test::ConversionOutcome outcome = test::ConvertDxf(test::DrawingWithEntities(
      {{0, "TEXT"}, {8, "0"}, {62, "1"}, {10, "0"}, {20, "-20"}, {40, height}, {1, "L"}}), settings);
  EXPECT_EQ(outcome.status, 0);
  std::string path = dir.File(name);
  test::WriteFile(path, std::string(outcome.bytes.begin(), outcome.bytes.end()));
  return path;
}

// How much red (0 to 1) the cells of a grid of columns x rows over a PNG
// picture hold on average, row by row.
std::vector<double> RedByCell(const std::string& png, int columns, int rows) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << png;
  cairo_surface_flush(image);
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  std::vector<double> cells(static_cast<std::size_t>(columns) * rows, 0.0);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                                        y * cairo_image_surface_get_stride(image));
    for (int x = 0; x < w; ++x) {
      // Red on white: the less green, the more of the letter.
      cells[static_cast<std::size_t>(y * rows / h) * columns + x * columns / w] += (255 - ((row[x] >> 8) & 0xFF)) / 255.0;
    }
  }
  for (double& cell : cells) cell /= static_cast<double>(w) * h / (static_cast<double>(columns) * rows);
  cairo_surface_destroy(image);
  return cells;
}

// Letters too large for the font machinery (tens of thousands of pixels or
// points to the em and more) are drawn from their outlines: the drawing is
// not failed, and the picture shows what the letter at a smaller scale
// shows, only finer.
TEST(CairoPreview, HugeLettersAreDrawnFromTheirOutlines) {
  test::TempDir dir;
  // 300 mm high, the letter is about 800 pixels to the em on a picture 200
  // pixels wide and about 20,000 on one 5,000 pixels wide; the page shows
  // a corner of it.
  std::string letter = LetterKrd(dir, "letter.krd", "300");
  auto draw = [&](int width, const std::string& name) {
    PreviewFileOptions options = OptionsFor(PreviewFormat::kPng);
    options.widthPixels = width;
    PreviewReport report = WritePreviewFile(letter, dir.File(name), options);
    EXPECT_TRUE(report.ok) << width << ": " << report.error;
    return RedByCell(dir.File(name), 10, 4);
  };
  std::vector<double> small = draw(200, "small.png");
  std::vector<double> large = draw(5000, "large.png");
  double red = 0.0;
  for (std::size_t i = 0; i < small.size(); ++i) {
    EXPECT_NEAR(small[i], large[i], 0.05) << "cell " << i % 10 << ", " << i / 10;
    red += small[i] / small.size();
  }
  EXPECT_GT(red, 0.05) << "the page shows a part of the letter";
  EXPECT_LT(red, 0.95) << "the page shows a part of the letter";

  // 100 m high: hundreds of thousands of units to the em in every format.
  std::string giant = LetterKrd(dir, "giant.krd", "100000");
  for (const char* name : {"giant.pdf", "giant.svg", "giant.png"}) {
    PreviewFileOptions options;
    ASSERT_TRUE(PreviewFormatOf(name, options.format));
    options.widthPixels = 100;
    PreviewReport report = WritePreviewFile(giant, dir.File(name), options);
    EXPECT_TRUE(report.ok) << name << ": " << report.error;
    EXPECT_TRUE(test::FileExists(dir.File(name))) << name;
  }
}

// A KRD file of the drawing (default settings: an A4 page from 0 to 210
// by 0 to 297) with the line type DASHED: 5 on, 2.5 off.
std::string DashedKrd(const test::TempDir& dir, const std::string& name, const std::vector<Group>& entities) {
  const std::vector<Group> tables = {
      {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {70, "1"}, {0, "LTYPE"}, {2, "DASHED"},
      {70, "0"},      {3, "- -"},    {72, "65"},   {73, "2"},    {40, "7.5"}, {49, "5"}, {49, "-2.5"},
      {0, "ENDTAB"},  {0, "ENDSEC"}};
  test::ConversionOutcome outcome = test::ConvertDxf(test::DrawingWithEntities(entities, tables), DefaultSettings());
  EXPECT_EQ(outcome.status, 0);
  std::string path = dir.File(name);
  test::WriteFile(path, std::string(outcome.bytes.begin(), outcome.bytes.end()));
  return path;
}

std::vector<Group> DashedLine(const std::string& x1, const std::string& y1, const std::string& x2,
                              const std::string& y2) {
  return {{0, "LINE"}, {8, "0"}, {6, "DASHED"}, {10, x1}, {20, y1}, {11, x2}, {21, y2}};
}

// A dashed line or arc kilometres long is cut to the page before cairo
// dashes it: drawing it takes no more memory than a short one (cairo made
// millions of dashes of it, 800 MB for the PDF, and ran out of memory for
// the SVG), and its dashes lie where the whole line puts them.
TEST(CairoPreview, LongDashedLinesAreCutToThePage) {
  test::TempDir dir;
  std::string line = DashedKrd(dir, "line.krd", DashedLine("-5000000", "150", "5000000", "150.5"));
  std::string circle = DashedKrd(dir, "circle.krd",
                                 {{0, "CIRCLE"}, {8, "0"}, {6, "DASHED"}, {10, "100"}, {20, "1000150"},
                                  {40, "1000000"}});
  for (const std::string& krd : {line, circle}) {
    for (const char* name : {"long.pdf", "long.svg", "long.png"}) {
      pid_t child = ::fork();
      if (child == 0) {
        [&]() noexcept {
          rusage before{}, after{};
          ::getrusage(RUSAGE_SELF, &before);
          PreviewFileOptions options;
          if (!PreviewFormatOf(name, options.format)) ::_exit(3);
          PreviewReport report = WritePreviewFile(krd, dir.File(name), options);
          ::getrusage(RUSAGE_SELF, &after);
          test::WriteFile(dir.File(name + std::string(".error")), report.error);
          constexpr long kMaxGrowthKb = 100 * 1024;
          ::_exit(!report.ok ? 1 : after.ru_maxrss - before.ru_maxrss > kMaxGrowthKb ? 2 : 0);
        }();
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << krd << " " << name;
      EXPECT_EQ(WEXITSTATUS(status), 0) << krd << " " << name << ": 1 failed, 2 took too much memory: "
                                        << test::ReadFile(dir.File(name + std::string(".error")));
    }
  }
  // From 5 km to the left of the page and from 200 mm to its left, a whole
  // number of patterns apart: the same dashes on the page.
  std::string far = DashedKrd(dir, "far.krd", DashedLine("-5000000", "150", "300", "150"));
  std::string near = DashedKrd(dir, "near.krd", DashedLine("-200", "150", "300", "150"));
  PreviewFileOptions options = OptionsFor(PreviewFormat::kPng);
  options.widthPixels = 2000;
  ASSERT_TRUE(WritePreviewFile(far, dir.File("far.png"), options).ok);
  ASSERT_TRUE(WritePreviewFile(near, dir.File("near.png"), options).ok);
  EXPECT_TRUE(test::ReadFile(dir.File("far.png")) == test::ReadFile(dir.File("near.png")));
}

// Inputs that the preview fuzz target (fuzz/fuzz_krd_preview.cpp) found
// failing or hanging, in tests/data/regressions/krd_preview/, each drawn
// into a small PNG picture as the target does.
TEST(CairoPreview, FuzzFindings) {
  test::TempDir dir;
  int inputs = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(test::TestDataPath("regressions/krd_preview"))) {
    ++inputs;
    PreviewFileOptions options = OptionsFor(PreviewFormat::kPng);
    options.widthPixels = 32;
    PreviewReport report = WritePreviewFile(entry.path().string(), dir.File("p.png"), options);
    EXPECT_TRUE(report.ok || !report.error.empty()) << entry.path();
  }
  EXPECT_GT(inputs, 0);
  // A circle of radius 1.7e156 mm touching the page: left out, and said.
  PreviewReport huge = WritePreviewFile(test::TestDataPath("regressions/krd_preview/huge-circle-radius"),
                                        dir.File("p.png"), OptionsFor(PreviewFormat::kPng));
  ASSERT_TRUE(huge.ok) << huge.error;
  EXPECT_EQ(PreviewWarnings(huge),
            (std::vector<std::string>{"1 circle or arc with a radius over 100 km on the page not drawn"}));
  // A text of letters some 1e133 pixels to the em across a page 2 mm wide:
  // left out, the rest drawn.
  PreviewReport text = WritePreviewFile(test::TestDataPath("regressions/krd_preview/text-letters-beyond-any-font-size"),
                                        dir.File("p.png"), OptionsFor(PreviewFormat::kPng));
  EXPECT_TRUE(text.ok) << text.error;
  EXPECT_EQ(PreviewWarnings(text).back(), "1 text with letters too large to draw not drawn");
  for (PreviewFormat format : {PreviewFormat::kPdf, PreviewFormat::kSvg}) {
    PreviewReport vector = WritePreviewFile(
        test::TestDataPath("regressions/krd_preview/text-letters-beyond-any-font-size"), dir.File("p"),
        OptionsFor(format));
    EXPECT_TRUE(vector.ok) << vector.error;
    EXPECT_EQ(vector.oversizedTexts, 1u);
  }
}

// The RGB bytes, row after row, of a PNG picture in memory (cairo reads it).
std::string PngPixels(const std::string& png, int& width, int& height) {
  struct Reader {
    const std::string& bytes;
    std::size_t at = 0;
  } reader{png};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes.data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  std::string rgb;
  width = height = 0;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(image);
    width = cairo_image_surface_get_width(image);
    height = cairo_image_surface_get_height(image);
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                                          y * cairo_image_surface_get_stride(image));
      for (int x = 0; x < width; ++x) rgb += {char(row[x] >> 16), char(row[x] >> 8), char(row[x])};
    }
  }
  cairo_surface_destroy(image);
  return rgb;
}

// A page beyond what a PDF or SVG page may hold (here a budget of a few
// bytes) is the PNG picture of the page, at the resolution the report and
// its warning give, placed over the whole page; the page keeps its size.
TEST(CairoPreview, AFullPageIsPlacedAsAPicture) {
  test::TempDir dir;
  std::string krd = SmallPageKrd(dir);
  PreviewFileOptions png = OptionsFor(PreviewFormat::kPng);
  png.dpi = kMaxPagePictureDpi;  // 100 x 50 mm: 591 x 295 pixels
  ASSERT_TRUE(WritePreviewFile(krd, dir.File("p.png"), png).ok);
  int width = 0, height = 0;
  const std::string expected = PngPixels(test::ReadFile(dir.File("p.png")), width, height);
  ASSERT_EQ(width, 591);
  ASSERT_EQ(height, 295);

  for (PreviewFormat format : {PreviewFormat::kPdf, PreviewFormat::kSvg}) {
    const bool pdf = format == PreviewFormat::kPdf;
    SCOPED_TRACE(pdf ? "PDF" : "SVG");
    const std::string name = dir.File(pdf ? "p.pdf" : "p.svg");
    PreviewFileOptions options = OptionsFor(format);
    options.vectorPageBytes = 2000;  // the page's first stroke and no more
    PreviewReport report = WritePreviewFile(krd, name, options);
    ASSERT_TRUE(report.ok) << report.error;
    EXPECT_EQ(report.pagePictureDpi, kMaxPagePictureDpi);
    EXPECT_EQ(report.pagePictureElements, 5u);  // the line, the circle, the two squares, the band
    std::vector<std::string> warnings = PreviewWarnings(report);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "5 elements on the page, more than a page of lines and texts can hold; it is drawn as a "
                           "picture at 150 dpi");
    const std::string text = test::ReadFile(name);
    std::string pixels;
    if (pdf) {
      EXPECT_NE(text.find("/MediaBox [ 0 0 283.464567 141.732283 ]"), std::string::npos);
      EXPECT_EQ(text.find("%PDF-", 1), std::string::npos) << "one document, nothing of the first page left";
      const std::size_t image = text.find("/Subtype /Image");
      ASSERT_NE(image, std::string::npos);
      EXPECT_NE(text.find("/Width 591\n   /Height 295\n", image), std::string::npos);
      const std::size_t begin = text.find("stream\n", image) + 7, end = text.find("endstream", begin);
      pixels.resize(expected.size());
      uLongf size = pixels.size();
      ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(pixels.data()), &size,
                           reinterpret_cast<const Bytef*>(text.data() + begin), end - begin),
                Z_OK);
      EXPECT_EQ(size, expected.size());
    } else {
      EXPECT_NE(text.find("width=\"100mm\" height=\"50mm\" viewBox=\"0 0 100 50\""), std::string::npos);
      const std::string data = "data:image/png;base64,";
      const std::size_t begin = text.find(data) + data.size(), end = text.find('"', begin);
      ASSERT_NE(begin, std::string::npos + data.size());
      std::string png;
      unsigned bits = 0, count = 0;
      for (char c : std::string_view(text).substr(begin, end - begin)) {
        const char* digit = std::strchr(kBase64Digits, c);
        if (c == '=' || digit == nullptr) break;
        bits = bits << 6 | static_cast<unsigned>(digit - kBase64Digits);
        if ((count += 6) >= 8) png += static_cast<char>(bits >> (count -= 8));
      }
      int w = 0, h = 0;
      pixels = PngPixels(png, w, h);
      EXPECT_EQ(w, width);
      EXPECT_EQ(h, height);
    }
    EXPECT_TRUE(pixels == expected) << "the picture is the PNG preview's";
  }
}

TEST(CairoPreview, FormatFromTheExtension) {
  PreviewFormat format = PreviewFormat::kPng;
  EXPECT_TRUE(PreviewFormatOf("a.PDF", format));
  EXPECT_EQ(format, PreviewFormat::kPdf);
  EXPECT_TRUE(PreviewFormatOf("dir.png/a.svg", format));
  EXPECT_EQ(format, PreviewFormat::kSvg);
  EXPECT_FALSE(PreviewFormatOf("a.jpg", format));
  EXPECT_FALSE(PreviewFormatOf(".png", format));
  EXPECT_FALSE(PreviewFormatOf("png", format));
}

}  // namespace
}  // namespace dxfkrd
