// Standard input and standard output as the source and the target of
// `convert`, both named "-" (a file of that name is "./-"). A drawing from
// standard input is read as it arrives. A KRD file for standard output is
// first written completely into a private temporary directory and copied out
// only after the conversion succeeded, so that a failed run writes nothing
// and the reader of a pipe never sees half a file.
#pragma once

#include <cstddef>
#include <string>

#include "base/file_layer.h"

namespace dxfkrd::cli {

inline constexpr char kStandardStreamName[] = "-";

// Bytes kept from the start of standard input: as many as the explanation
// of a failure looks at to tell a binary DXF file, a byte-order mark or a
// file that is not text (the same look a named file gets).
inline constexpr std::size_t kKeptInputStart = 512;

// The system's files, with "-" opened for reading as standard input.
class StandardInputFiles final : public FileLayerFilter {
 public:
  FileHandle OpenRead(const std::string& path) override;
  long Read(FileHandle file, void* buffer, std::size_t n) override;
  // "-" is no file's name: it is never the same file as another path.
  bool IsSameFile(const std::string& a, const std::string& b) override;
  bool WantsBufferedWrites() const override { return SystemFiles().WantsBufferedWrites(); }

  // The first bytes read from standard input (at most kKeptInputStart).
  const std::string& start() const { return start_; }

 private:
  FileHandle input_ = kNoFile;
  std::string start_;
};

// The temporary home of a KRD file that goes to standard output: a private
// directory under $TMPDIR (else /tmp), removed with everything in it when
// this object ends.
class StandardOutputTarget {
 public:
  StandardOutputTarget() = default;
  StandardOutputTarget(const StandardOutputTarget&) = delete;
  StandardOutputTarget& operator=(const StandardOutputTarget&) = delete;
  ~StandardOutputTarget();

  // Creates the directory. False, with the reason in error, when it cannot.
  bool Create(std::string& error);

  // Where the conversion writes the KRD file.
  const std::string& path() const { return path_; }

  // Copies the finished KRD file to standard output. The file and the
  // directory are removed before the copy starts, so that nothing is left
  // behind even when the copy is cut short. False when the file cannot be
  // read (the reason in error) or standard output takes not all (error
  // empty: the failure is noted as every failed write to standard output
  // is, and a reader that has gone ends the program as SIGPIPE).
  bool CopyToStandardOutput(std::string& error);

 private:
  void Remove();

  std::string directory_;
  std::string path_;
};

// True when standard output is a terminal, which must not receive a KRD
// file.
bool StandardOutputIsTerminal();

}  // namespace dxfkrd::cli
