// An in-memory file layer for the fuzz targets: files are byte vectors kept
// by path, so a whole conversion runs without touching the disk. It is strict
// where the system would be lenient: a call on a handle that is not open, a
// second close, or a handle still open when the run is over is a fault of the
// caller and aborts, so that the fuzzer reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/file_layer.h"

namespace dxfkrd::fuzz {

class MemoryFiles final : public FileLayer {
 public:
  // Puts a file with these bytes at path, replacing what was there.
  void Put(const std::string& path, const uint8_t* data, std::size_t size);

  // The files by path.
  const std::map<std::string, std::vector<uint8_t>>& Files() const { return files_; }

  // Aborts when a handle is still open.
  void CheckAllClosed() const;

  FileHandle OpenRead(const std::string& path) override;
  FileHandle CreateUnique(const std::string& directory, const std::string& stem,
                          const std::string& modelPath, std::string& pathOut) override;
  FileHandle OpenReadWrite(const std::string& path, bool truncate) override;
  long Read(FileHandle file, void* buffer, std::size_t n) override;
  int64_t SizeOf(FileHandle file) override;
  long Write(FileHandle file, const void* buffer, std::size_t n) override;
  bool Close(FileHandle file) override;
  bool CanReplace(const std::string& path) override;
  bool Remove(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool IsSameFile(const std::string& a, const std::string& b) override {
    return a == b && files_.count(a) != 0;
  }
  // Every read gives what was asked for up to the file's end, so a large
  // read gives what small ones would; set to let callers read so.
  bool wholeReads = false;
  bool ReadsWholeRequests() const override { return wholeReads; }
  // Set to have the KRD writer gather records into large writes, as for
  // the system's files.
  bool bufferedWrites = false;
  bool WantsBufferedWrites() const override { return bufferedWrites; }

 private:
  struct Open {
    std::string path;
    std::size_t position = 0;
    bool writable = false;
  };

  Open& Handle(FileHandle file);

  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<FileHandle, Open> open_;
  FileHandle nextHandle_ = 3;
  unsigned created_ = 0;
};

}  // namespace dxfkrd::fuzz
