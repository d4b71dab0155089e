// Test support: a file layer that passes every call to the system's files
// but can be told to fail one kind of call, to exercise the error paths of a
// conversion (read errors, short writes, a disk that fills up, files that
// cannot be created, reopened, closed or renamed). It also keeps a log of the
// reads and writes of a run, with the DXF line count at each call, so that a
// test can first run a conversion cleanly and then fail it at every call in
// turn, knowing which status and last line to expect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/file_layer.h"

namespace dxfkrd::test {

class FaultyFiles : public FileLayerFilter {
 public:
  // Which file a handle belongs to: the DXF file (opened for reading), the
  // KRD file (the first file created) or the block file (every later file
  // created, and every file reopened).
  enum class Kind { kSource, kKrd, kBlock };

  struct Call {
    Kind file;
    int32_t line;          // *lineCounter at the call, 0 without a counter
    std::size_t size = 0;  // bytes asked for
    bool copy = false;     // a write of bytes just read from the block file
    bool written = false;  // a close of a file that was written to
  };

  // Reads fail once this many bytes have been delivered (-1: never).
  long failReadsAfterBytes = -1;
  // The read with this number (1 = the first, of any file) fails (0: never).
  int failReadNumber = 0;
  // Every read delivers at most this many bytes (0: as many as asked).
  std::size_t maxReadSize = 0;
  // The write with this number (1 = the first) writes one byte less (0: never).
  int shortWriteNumber = 0;
  // The file system takes this many more bytes, then no more: the write that
  // crosses the limit comes short, as on a full disk (-1: no limit).
  long writeBudget = -1;
  // The CreateUnique call with this number fails (0: never).
  int failCreateNumber = 0;
  // The OpenReadWrite call with this number fails (0: never).
  int failReopenNumber = 0;
  // The Close call with this number reports an error (0: never); failClose:
  // every Close does.
  int failCloseNumber = 0;
  bool failClose = false;
  bool failRename = false;

  // Where the line count of the run is read for the log (may stay null).
  const int32_t* lineCounter = nullptr;

  int reads = 0;
  int writes = 0;
  int creates = 0;
  int reopens = 0;
  int closes = 0;
  std::vector<Call> readLog;
  std::vector<Call> writeLog;
  std::vector<Call> closeLog;
  std::vector<Call> createLog;
  std::vector<Call> reopenLog;

  // Handles opened through this layer and not closed yet.
  std::size_t OpenHandles() const { return kinds_.size(); }

  FileHandle OpenRead(const std::string& path) override {
    return Opened(SystemFiles().OpenRead(path), Kind::kSource);
  }
  FileHandle CreateUnique(const std::string& directory, const std::string& stem,
                          const std::string& modelPath, std::string& pathOut) override {
    Kind kind = ++creates == 1 ? Kind::kKrd : Kind::kBlock;
    createLog.push_back({kind, Line()});
    if (creates == failCreateNumber) return kNoFile;
    return Opened(SystemFiles().CreateUnique(directory, stem, modelPath, pathOut), kind);
  }
  FileHandle OpenReadWrite(const std::string& path, bool truncate) override {
    reopenLog.push_back({Kind::kBlock, Line()});
    if (++reopens == failReopenNumber) return kNoFile;
    return Opened(SystemFiles().OpenReadWrite(path, truncate), Kind::kBlock);
  }
  long Read(FileHandle file, void* buffer, std::size_t n) override {
    Kind kind = KindOf(file);
    readLog.push_back({kind, Line(), n});
    lastReadOfBlock_ = false;
    if (++reads == failReadNumber) return -1;
    if (maxReadSize > 0 && n > maxReadSize) n = maxReadSize;
    if (failReadsAfterBytes >= 0) {
      if (delivered_ >= failReadsAfterBytes) return -1;
      long allowed = failReadsAfterBytes - delivered_;
      if (static_cast<long>(n) > allowed) n = static_cast<std::size_t>(allowed);
    }
    long got = SystemFiles().Read(file, buffer, n);
    if (got > 0) delivered_ += got;
    lastReadOfBlock_ = kind == Kind::kBlock && got > 0;
    return got;
  }
  long Write(FileHandle file, const void* buffer, std::size_t n) override {
    writeLog.push_back({KindOf(file), Line(), n, lastReadOfBlock_});
    lastReadOfBlock_ = false;
    written_[file] = true;
    if (++writes == shortWriteNumber && n > 0) n -= 1;
    if (writeBudget >= 0 && static_cast<long>(n) > writeBudget) n = static_cast<std::size_t>(writeBudget);
    long put = SystemFiles().Write(file, buffer, n);
    if (writeBudget >= 0 && put > 0) writeBudget -= put;
    return put;
  }
  bool Close(FileHandle file) override {
    closeLog.push_back({KindOf(file), Line(), 0, false, written_[file]});
    kinds_.erase(file);
    written_.erase(file);
    bool closed = SystemFiles().Close(file);
    ++closes;
    return closed && !failClose && closes != failCloseNumber;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    if (failRename) return false;
    return FileLayerFilter::Rename(from, to);
  }

 private:
  FileHandle Opened(FileHandle file, Kind kind) {
    if (file != kNoFile) {
      kinds_[file] = kind;
      written_[file] = false;
    }
    return file;
  }
  Kind KindOf(FileHandle file) const {
    auto found = kinds_.find(file);
    return found == kinds_.end() ? Kind::kSource : found->second;
  }
  int32_t Line() const { return lineCounter == nullptr ? 0 : *lineCounter; }

  long delivered_ = 0;
  bool lastReadOfBlock_ = false;
  std::map<FileHandle, Kind> kinds_;
  std::map<FileHandle, bool> written_;
};

}  // namespace dxfkrd::test
