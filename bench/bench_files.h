// File layers for the in-process benchmarks.
//
// MemoryDrawingFiles serves one DXF text from memory (handle kSourceHandle),
// so that the reader's figures hold no system calls. NullSinkFiles reads
// the real files through SystemFiles() but keeps the files that a run
// creates in memory; the writes to the first file created since the last
// Reset() (the KRD working file, which the run creates before any other)
// are only counted and then dropped. Later files (the block file) keep
// their bytes, so that a run can read them back. Both ask for buffered
// writes, as the system's files do.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/file_layer.h"

namespace dxfkrd::bench {

class MemoryDrawingFiles : public FileLayer {
 public:
  static constexpr FileHandle kSourceHandle = 7;

  explicit MemoryDrawingFiles(const std::string* dxf) : dxf_(dxf) {}

  // Opens the drawing anew: the next Read starts at its first byte.
  FileHandle OpenDrawing() {
    position_ = 0;
    return kSourceHandle;
  }

  FileHandle OpenRead(const std::string&) override { return OpenDrawing(); }
  FileHandle CreateUnique(const std::string&, const std::string&, const std::string&,
                          std::string&) override {
    return kNoFile;
  }
  FileHandle OpenReadWrite(const std::string&, bool) override { return kNoFile; }
  long Read(FileHandle file, void* buffer, std::size_t n) override {
    if (file != kSourceHandle) return -1;
    std::size_t left = dxf_->size() - position_;
    std::size_t take = n < left ? n : left;
    std::memcpy(buffer, dxf_->data() + position_, take);
    position_ += take;
    return static_cast<long>(take);
  }
  long Write(FileHandle, const void*, std::size_t n) override { return static_cast<long>(n); }
  bool Close(FileHandle) override { return true; }
  bool CanReplace(const std::string&) override { return true; }
  bool Remove(const std::string&) override { return true; }
  bool Rename(const std::string&, const std::string&) override { return true; }
  bool WantsBufferedWrites() const override { return true; }

 private:
  const std::string* dxf_;
  std::size_t position_ = 0;
};

class NullSinkFiles : public FileLayer {
 public:
  // Forgets the files of the last run; the next file created is the sink.
  void Reset() {
    files_.clear();
    byPath_.clear();
    sink_ = kNoFile;
    sunk_ = 0;
  }
  // Bytes written to the sink since the last Reset().
  uint64_t SunkBytes() const { return sunk_; }

  FileHandle OpenRead(const std::string& path) override { return SystemFiles().OpenRead(path); }
  FileHandle CreateUnique(const std::string& directory, const std::string& stem,
                          const std::string&, std::string& pathOut) override {
    pathOut = directory + "/" + stem + "." + std::to_string(next_) + ".tmp";
    FileHandle handle = next_++;
    files_[handle] = MemoryFile{};
    byPath_[pathOut] = handle;
    if (sink_ == kNoFile) sink_ = handle;
    return handle;
  }
  FileHandle OpenReadWrite(const std::string& path, bool truncate) override {
    auto found = byPath_.find(path);
    FileHandle handle;
    if (found == byPath_.end()) {
      handle = next_++;
      byPath_[path] = handle;
      files_[handle] = MemoryFile{};
    } else {
      handle = found->second;
    }
    MemoryFile& file = files_[handle];
    if (truncate) file.bytes.clear();
    file.position = 0;
    return handle;
  }
  long Read(FileHandle file, void* buffer, std::size_t n) override {
    auto found = files_.find(file);
    if (found == files_.end()) return SystemFiles().Read(file, buffer, n);
    MemoryFile& memory = found->second;
    std::size_t left = memory.bytes.size() - memory.position;
    std::size_t take = n < left ? n : left;
    std::memcpy(buffer, memory.bytes.data() + memory.position, take);
    memory.position += take;
    return static_cast<long>(take);
  }
  long Write(FileHandle file, const void* buffer, std::size_t n) override {
    if (file == sink_) {
      sunk_ += n;
      return static_cast<long>(n);
    }
    auto found = files_.find(file);
    if (found == files_.end()) return SystemFiles().Write(file, buffer, n);
    const char* bytes = static_cast<const char*>(buffer);
    found->second.bytes.insert(found->second.bytes.end(), bytes, bytes + n);
    return static_cast<long>(n);
  }
  bool Close(FileHandle file) override {
    if (files_.count(file) != 0) {
      files_[file].position = 0;
      return true;
    }
    return SystemFiles().Close(file);
  }
  bool CanReplace(const std::string&) override { return true; }
  bool Remove(const std::string& path) override {
    byPath_.erase(path);
    return true;
  }
  bool Rename(const std::string&, const std::string&) override { return true; }
  // As the system's files: the writer gathers records into large writes.
  bool WantsBufferedWrites() const override { return true; }

 private:
  struct MemoryFile {
    std::vector<char> bytes;
    std::size_t position = 0;
  };
  static constexpr FileHandle kFirstMemoryHandle = 1 << 20;
  std::map<FileHandle, MemoryFile> files_;
  std::map<std::string, FileHandle> byPath_;
  FileHandle next_ = kFirstMemoryHandle;
  FileHandle sink_ = kNoFile;
  uint64_t sunk_ = 0;
};

}  // namespace dxfkrd::bench
