// In-process benchmarks of the converter: the group reader (groups per
// second), its keyword lookup and number parsers, the KRD writer, and the
// whole conversion (MB/s of DXF in) to a real file and to a null sink.
//
// The drawing is generated in memory by the generator of gen_drawing
// (DXFKRD_BENCH_SIZE, default 16M), or read from DXFKRD_BENCH_DRAWING.
// Built only with -DDXFKRD_BUILD_BENCH=ON; run by scripts/bench.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench_files.h"
#include "conversion/conversion_run.h"
#include "drawing_generator.h"
#include "entities/dxf_text.h"
#include "krd/krd_writer.h"
#include "preview/cairo_preview.h"
#include "preview/krd_preview.h"
#include "reader/dxf_reader.h"

namespace dxfkrd::bench {
namespace {

// Times the converter's stages, largely on one drawing text that is built or read once per
// process. The group reader takes that text from memory, the conversions read it from a temporary
// file, and the previews draw the KRD file converted from that same file. Each of these inputs is
// a function-local static, made on first use, and the benchmarks ask for it before their timed
// loop, so making it is not timed. The lookup, number, text and writer benchmarks bring fixed
// inputs of their own. One ConversionState serves all iterations of a run, so whatever a pass
// leaves behind has to be set again before the next.
const std::string& Drawing() {
  static const std::string drawing = [] {
    // Takes precedence: when this variable is set, DXFKRD_BENCH_SIZE is not looked at.
    if (const char* path = std::getenv("DXFKRD_BENCH_DRAWING")) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      return bytes.str();
    }
    const char* size = std::getenv("DXFKRD_BENCH_SIZE");
    uint64_t target = ParseDrawingSize(size != nullptr ? size : "16M");
    // A size that parses to 0 falls back to 16 << 20 = 16,777,216 bytes.
    return GenerateDrawing(target != 0 ? target : 16u << 20);
  }();
  return drawing;
}

// The drawing as a file in a private directory, removed at exit.
struct DrawingFile {
  DrawingFile() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/dxfkrd-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    directory = pattern;
    source = directory + "/drawing.dxf";
    target = directory + "/drawing.krd";
    // The stream is local: it is flushed and closed when the constructor returns, so the file is
    // complete before a benchmark opens it.
    std::ofstream out(source, std::ios::binary);
    out.write(Drawing().data(), static_cast<std::streamsize>(Drawing().size()));
  }
  // The files go first, because rmdir removes only an empty directory. Anything else written there
  // must be removed by whoever wrote it, as BM_PreviewFile does.
  ~DrawingFile() {
    std::remove(source.c_str());
    std::remove(target.c_str());
    ::rmdir(directory.c_str());
  }
  std::string directory;
  std::string source;
  std::string target;
};

const DrawingFile& TheDrawingFile() {
  static const DrawingFile file;
  return file;
}

bool IsEof(const ConversionState& cs) {
  // Compares the raw value instead of calling LookupKeyword, which keeps the lookup out of
  // BM_ReadGroups. The length test makes it an exact match: "EOF " with a trailing blank has
  // length 4 and does not count.
  return cs.groupCode == 0 && cs.groupValueLength == 3 && std::memcmp(cs.groupValue.data(), "EOF", 3) == 0;
}

void BM_ReadGroups(benchmark::State& state) {
  const std::string& dxf = Drawing();
  MemoryDrawingFiles files(&dxf);
  auto cs = std::make_unique<ConversionState>();
  cs->files = &files;
  int64_t groups = 0;
  for (auto _ : state) {
    // A status left non-zero by an earlier pass would end the loop below after a single group.
    cs->conversionStatus = 0;
    cs->dxfLineCount = 0;
    cs->dxfFile = files.OpenDrawing();
    ResetReader(*cs);
    // The test comes after the read, so the closing EOF group is counted too. The status test ends
    // the pass when the reader fails before reaching EOF.
    do {
      ReadGroup(*cs);
      ++groups;
    } while (cs->conversionStatus == 0 && !IsEof(*cs));
    if (cs->conversionStatus != 0) state.SkipWithError("the reader stopped with an error");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dxf.size()));
  // The groups of all iterations together; kIsRate divides them by the elapsed time.
  state.counters["groups/s"] = benchmark::Counter(static_cast<double>(groups), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadGroups)->Unit(benchmark::kMillisecond);

// Reading and classifying every group as the handlers do: the keyword of
// each group 0, the numbers of coordinates and integers.
void BM_ReadAndParseGroups(benchmark::State& state) {
  const std::string& dxf = Drawing();
  MemoryDrawingFiles files(&dxf);
  auto cs = std::make_unique<ConversionState>();
  cs->files = &files;
  int64_t groups = 0;
  for (auto _ : state) {
    cs->conversionStatus = 0;
    cs->dxfLineCount = 0;
    cs->dxfFile = files.OpenDrawing();
    ResetReader(*cs);
    double sum = 0.0;
    do {
      ReadGroup(*cs);
      ++groups;
      if (cs->groupCode == 0) {
        // The index is refreshed only on group 0 and still holds kKeyEof from the previous pass
        // when a new one starts. That is why the loop's end test checks the group code as well: a
        // first group with another code would otherwise end the pass at once.
        LookupKeyword(*cs);
      } else if (cs->groupCode >= 10 && cs->groupCode < 60) {
        // Codes 10 to 59 are parsed as reals and 60 to 79 as integers, so 40 goes here and 70 to
        // ParseIntValue. Other codes, such as 8, are only read.
        ParseRealValue(*cs);
        sum += cs->realValue;
      } else if (cs->groupCode >= 60 && cs->groupCode < 80) {
        ParseIntValue(*cs);
        sum += cs->intValue;
      }
    } while (cs->conversionStatus == 0 && !(cs->groupCode == 0 && cs->keywordIndex == kKeyEof));
    // Keeps the sum alive, so that the compiler cannot drop the parsing as unused work.
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dxf.size()));
  state.counters["groups/s"] = benchmark::Counter(static_cast<double>(groups), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAndParseGroups)->Unit(benchmark::kMillisecond);

void BM_LookupKeyword(benchmark::State& state) {
  // Besides plain keywords the table holds an empty value and one with a trailing blank, "SECTION
  // ".
  static const char* const kValues[] = {"LINE",    "VERTEX", "SEQEND",   "CIRCLE", "TEXT",
                                        "ARC",     "INSERT", "ATTRIB",   "POLYLINE", "ENDSEC",
                                        "3DLINE",  "EOF",    "KONTUR_11", "",      "SECTION "};
  auto cs = std::make_unique<ConversionState>();
  int64_t sum = 0;
  for (auto _ : state) {
    for (const char* value : kValues) {
      std::strcpy(cs->groupValue.data(), value);
      // strcpy fills only the buffer; without this line the length would still be that of the
      // value before.
      cs->groupValueLength = static_cast<uint16_t>(std::strlen(value));
      LookupKeyword(*cs);
      sum += cs->keywordIndex;
    }
  }
  benchmark::DoNotOptimize(sum);
  // 15 is the number of entries in kValues and must change with the table.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 15);
}
BENCHMARK(BM_LookupKeyword);

void BM_ParseRealValue(benchmark::State& state) {
  // Mixes signs, leading blanks, an exponent and different numbers of decimals, so that no single
  // form decides the figure.
  static const char* const kValues[] = {"0.0", "1234.5678", "-12.75", "2970.0", "0.414214",
                                        "3141.592654", "1e3", "  25.4", "-0.0001", "4199.9999"};
  auto cs = std::make_unique<ConversionState>();
  double sum = 0.0;
  for (auto _ : state) {
    for (const char* value : kValues) {
      // The copy into the state is inside the timed loop, so its cost is part of the figure.
      std::strcpy(cs->groupValue.data(), value);
      ParseRealValue(*cs);
      sum += cs->realValue;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10);
}
BENCHMARK(BM_ParseRealValue);

void BM_ParseIntValue(benchmark::State& state) {
  // Holds values padded with blanks to six characters beside unpadded ones, and one with a
  // fraction.
  static const char* const kValues[] = {"     0", "     1", "    64", "   256", "-3", "12.7"};
  auto cs = std::make_unique<ConversionState>();
  int64_t sum = 0;
  for (auto _ : state) {
    for (const char* value : kValues) {
      std::strcpy(cs->groupValue.data(), value);
      ParseIntValue(*cs);
      sum += cs->intValue;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 6);
}
BENCHMARK(BM_ParseIntValue);

// TranslateDxfText on texts as drawings hold them: plain words, %% codes,
// DOS umlauts, carets and numeric codes, and one text of 255 characters.
void BM_TranslateDxfText(benchmark::State& state) {
  // The fourth text is split into two literals because a hex escape takes every hex digit that
  // follows: "\x9Ae" would be read as one escape.
  static const std::string kTexts[] = {
      "Plan 1:50",
      "%%c 30 %%d %%p0,5",
      "Wand %%uNord%%u",
      "Gr\x94\x9A" "e \x84\x81\x9E",
      "a^Jb^ c %%127 %%65%%1234",
      std::string(255, 'x'),
  };
  // Input bytes of one pass over the texts, summed outside the timed loop and multiplied by the
  // iterations at the end.
  std::size_t bytes = 0;
  for (const std::string& text : kTexts) bytes += text.size();
  char krd[kMaxRecordText + 1];
  std::size_t sum = 0;
  for (auto _ : state) {
    for (const std::string& text : kTexts) sum += TranslateDxfText(text.c_str(), krd, sizeof krd);
    benchmark::DoNotOptimize(krd);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 6);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_TranslateDxfText);

// The writer alone: line elements (header, two points, end) into the null
// sink, 20 MB of records per iteration.
void BM_WriteRecords(benchmark::State& state) {
  NullSinkFiles files;
  auto cs = std::make_unique<ConversionState>();
  cs->files = &files;
  InitConversionState(*cs);
  // The four records of an element take 76 bytes together, so this gives 263,157 elements, or
  // 19,999,932 bytes per iteration.
  constexpr int kElements = 20'000'000 / 76;
  for (auto _ : state) {
    // Must come before CreateUnique: without it the first iteration's file would stay the sink,
    // and every later one would be stored in memory in full.
    files.Reset();
    std::string path;
    cs->conversionStatus = 0;
    cs->outputFile = files.CreateUnique("/tmp", ".bench", "", path);
    for (int i = 0; i < kElements; ++i) {
      WriteElementHeader(*cs, cs->elementHeader.attributes, 1);
      // The line moves with i: for i = 10 it runs from (5, 2) to (6, 3).
      WritePointRecord(*cs, 0, 1, i * 0.5, 2.0);
      WritePointRecord(*cs, 1, 2, i * 0.5 + 1.0, 3.0);
      WriteEndRecord(*cs, cs->outputFile);
    }
    // Written through at the end, as the run's closing does.
    files.Close(cs->outputFile);
    if (cs->conversionStatus != 0) state.SkipWithError("the writer stopped with an error");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kElements * 76);
}
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);

// When sink is given it is the same object as files; it is passed separately because only
// NullSinkFiles has Reset().
void RunConversion(benchmark::State& state, FileLayer& files, NullSinkFiles* sink) {
  const DrawingFile& drawing = TheDrawingFile();
  auto cs = std::make_unique<ConversionState>();
  ConversionSettings settings = DefaultSettings();
  for (auto _ : state) {
    // Makes the coming run's first file the sink again and frees the files kept from the previous
    // run.
    if (sink != nullptr) sink->Reset();
    cs->files = &files;
    cs->sourcePath = drawing.source;
    cs->targetPath = drawing.target;
    // 1 means success; any other result ends the benchmark with the status in its message.
    if (ConvertFile(*cs, settings) != 1) {
      state.SkipWithError(("the conversion stopped with status " +
                           std::to_string(cs->conversionStatus)).c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Drawing().size()));
}

void BM_ConvertToFile(benchmark::State& state) { RunConversion(state, SystemFiles(), nullptr); }
// Real time rather than CPU time, so that waiting for the disk counts.
BENCHMARK(BM_ConvertToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertToNullSink(benchmark::State& state) {
  NullSinkFiles files;
  RunConversion(state, files, &files);
}
BENCHMARK(BM_ConvertToNullSink)->Unit(benchmark::kMillisecond)->UseRealTime();

// The KRD file of the drawing, converted once.
const std::string& TheKrdFile() {
  // Converts for itself instead of relying on the output of BM_ConvertToFile, so the preview
  // benchmarks also work when a filter selects them alone.
  static const std::string path = [] {
    const DrawingFile& drawing = TheDrawingFile();
    auto cs = std::make_unique<ConversionState>();
    cs->sourcePath = drawing.source;
    cs->targetPath = drawing.target;
    if (ConvertFile(*cs, DefaultSettings()) != 1) std::abort();
    return drawing.target;
  }();
  return path;
}

// A canvas that takes every primitive and draws nothing: the cost of
// reading the file and resolving its references.
class NullCanvas : public PreviewCanvas {
 public:
  bool BeginPage(double, double, uint32_t, std::string_view) override { return true; }
  // Counting the steps uses the path at next to no cost and gives the benchmark a result to keep.
  void Stroke(const PreviewPath& path, const StrokeStyle&) override { steps += path.steps.size(); }
  void Fill(const PreviewPath& path, uint32_t) override { steps += path.steps.size(); }
  void Dot(const PlacementTransform&, PlanePoint, uint32_t) override { ++steps; }
  void Text(std::string_view, const PlacementTransform&, uint32_t) override { ++steps; }
  bool EndPage() override { return true; }
  const std::string& error() const override { return error_; }
  uint64_t steps = 0;

 private:
  std::string error_;
};

void BM_PreviewNullCanvas(benchmark::State& state) {
  const std::string& krd = TheKrdFile();
  NullCanvas canvas;
  for (auto _ : state) {
    PreviewReport report = DrawKrdPreview(krd, canvas, PreviewDrawOptions{});
    if (!report.ok) state.SkipWithError(report.error.c_str());
  }
  benchmark::DoNotOptimize(canvas.steps);
}
BENCHMARK(BM_PreviewNullCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewFile(benchmark::State& state) {
  const std::string& krd = TheKrdFile();
  PreviewFileOptions options;
  // The argument is both the format's enum value and the index into extension below, so the order
  // of that array must match the values of kPdf, kSvg and kPng.
  options.format = static_cast<PreviewFormat>(state.range(0));
  const char* extension[] = {".pdf", ".svg", ".png"};
  std::string out = TheDrawingFile().directory + "/preview" + extension[state.range(0)];
  for (auto _ : state) {
    PreviewReport report = WritePreviewFile(krd, out, options);
    if (!report.ok) state.SkipWithError(report.error.c_str());
  }
  // A file left here would make the rmdir in ~DrawingFile fail.
  std::remove(out.c_str());
}
BENCHMARK(BM_PreviewFile)
    ->Arg(static_cast<int>(PreviewFormat::kPdf))
    ->Arg(static_cast<int>(PreviewFormat::kSvg))
    ->Arg(static_cast<int>(PreviewFormat::kPng))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace dxfkrd::bench

// Expands to main(), so it has to stand outside the namespaces.
BENCHMARK_MAIN();
