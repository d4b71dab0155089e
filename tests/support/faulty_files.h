// Test support: a file layer that passes every call to the system's files
// but can be told to fail one kind of call, to exercise the error paths of a
// conversion (read errors, short writes, files that cannot be created).
#pragma once

#include <cstddef>
#include <string>

#include "conversion/file_layer.h"

namespace dxfkrd::test {

class FaultyFiles : public FileLayer {
 public:
  // Reads fail once this many bytes have been delivered (-1: never).
  long failReadsAfterBytes = -1;
  // The write with this number (1 = the first) writes one byte less (0: never).
  int shortWriteNumber = 0;
  // The CreateUnique call with this number fails (0: never).
  int failCreateNumber = 0;
  // The OpenReadWrite call with this number fails (0: never).
  int failReopenNumber = 0;
  bool failRename = false;
  bool failClose = false;

  int writes = 0;
  int creates = 0;
  int reopens = 0;

  FileHandle OpenRead(const std::string& path) override { return SystemFiles().OpenRead(path); }
  FileHandle CreateUnique(const std::string& directory, const std::string& stem,
                          const std::string& modelPath, std::string& pathOut) override {
    if (++creates == failCreateNumber) return kNoFile;
    return SystemFiles().CreateUnique(directory, stem, modelPath, pathOut);
  }
  FileHandle OpenReadWrite(const std::string& path, bool truncate) override {
    if (++reopens == failReopenNumber) return kNoFile;
    return SystemFiles().OpenReadWrite(path, truncate);
  }
  long Read(FileHandle file, void* buffer, std::size_t n) override {
    if (failReadsAfterBytes >= 0) {
      if (delivered_ >= failReadsAfterBytes) return -1;
      long allowed = failReadsAfterBytes - delivered_;
      if (static_cast<long>(n) > allowed) n = static_cast<std::size_t>(allowed);
    }
    long got = SystemFiles().Read(file, buffer, n);
    if (got > 0) delivered_ += got;
    return got;
  }
  long Write(FileHandle file, const void* buffer, std::size_t n) override {
    if (++writes == shortWriteNumber && n > 0) {
      return SystemFiles().Write(file, buffer, n - 1);
    }
    return SystemFiles().Write(file, buffer, n);
  }
  bool Close(FileHandle file) override {
    bool closed = SystemFiles().Close(file);
    return closed && !failClose;
  }
  bool CanReplace(const std::string& path) override { return SystemFiles().CanReplace(path); }
  bool Remove(const std::string& path) override { return SystemFiles().Remove(path); }
  bool Rename(const std::string& from, const std::string& to) override {
    if (failRename) return false;
    return SystemFiles().Rename(from, to);
  }

 private:
  long delivered_ = 0;
};

}  // namespace dxfkrd::test
