// The in-memory file layer.
#include "memory_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dxfkrd::fuzz {

namespace {

// Keeps files as byte vectors by path, and open handles as records of path, position and write
// permission in a second map. Opening hands out a fresh handle number; reads, writes and size
// queries pass it to Handle, which finds the record, and then work on the vector at its path.
// Misuse of a handle prints a message and aborts, while a missing path is only reported through
// the return value.
[[noreturn]] void Fault(const char* what, FileHandle file) {
  std::fprintf(stderr, "MemoryFiles: %s (handle %d)\n", what, file);
  std::abort();
}

}  // namespace

void MemoryFiles::Put(const std::string& path, const uint8_t* data, std::size_t size) {
  files_[path].assign(data, data + size);
}

void MemoryFiles::CheckAllClosed() const {
  if (!open_.empty()) Fault("file left open after the run", open_.begin()->first);
}

// The check that the path still exists lets callers index files_ with it without creating an empty
// file by accident. The reference stays good until the handle is closed, since map entries do not
// move.
MemoryFiles::Open& MemoryFiles::Handle(FileHandle file) {
  auto found = open_.find(file);
  if (found == open_.end()) Fault("call on a handle that is not open", file);
  if (files_.count(found->second.path) == 0) Fault("open file was removed or renamed", file);
  return found->second;
}

FileHandle MemoryFiles::OpenRead(const std::string& path) {
  if (files_.count(path) == 0) return kNoFile;
  FileHandle file = nextHandle_++;
  open_[file] = Open{path, 0, false};
  return file;
}

FileHandle MemoryFiles::CreateUnique(const std::string& directory, const std::string& stem,
                                     const std::string&, std::string& pathOut) {
  std::string path;
  do {
    // The counter goes up before use and is never reset: stem "a" in directory "d" first gives
    // "d/a.1.tmp". The loop passes over names already taken, for example by Put.
    path = (directory.empty() ? "" : directory + "/") + stem + "." + std::to_string(++created_) + ".tmp";
  } while (files_.count(path) != 0);
  files_[path];
  FileHandle file = nextHandle_++;
  open_[file] = Open{path, 0, true};
  pathOut = path;
  return file;
}

FileHandle MemoryFiles::OpenReadWrite(const std::string& path, bool truncate) {
  auto found = files_.find(path);
  if (found == files_.end()) return kNoFile;
  if (truncate) found->second.clear();
  FileHandle file = nextHandle_++;
  open_[file] = Open{path, 0, true};
  return file;
}

long MemoryFiles::Read(FileHandle file, void* buffer, std::size_t n) {
  Open& open = Handle(file);
  const std::vector<uint8_t>& bytes = files_[open.path];
  // Truncation through another handle can leave the position past the end; the test then gives 0
  // instead of letting the unsigned subtraction wrap.
  std::size_t left = open.position < bytes.size() ? bytes.size() - open.position : 0;
  std::size_t count = n < left ? n : left;
  if (count > 0) std::memcpy(buffer, bytes.data() + open.position, count);
  open.position += count;
  return static_cast<long>(count);
}

int64_t MemoryFiles::SizeOf(FileHandle file) {
  return static_cast<int64_t>(files_[Handle(file).path].size());
}

long MemoryFiles::Write(FileHandle file, const void* buffer, std::size_t n) {
  Open& open = Handle(file);
  if (!open.writable) Fault("write to a file opened for reading", file);
  std::vector<uint8_t>& bytes = files_[open.path];
  // Only grows the file: with 10 bytes, position 8 and n 4 it becomes 12 bytes long, while a write
  // inside it keeps the length. A gap before the position is filled with zeros.
  if (bytes.size() < open.position + n) bytes.resize(open.position + n);
  if (n > 0) std::memcpy(bytes.data() + open.position, buffer, n);
  open.position += n;
  return static_cast<long>(n);
}

bool MemoryFiles::Close(FileHandle file) {
  if (open_.erase(file) == 0) Fault("close of a handle that is not open", file);
  return true;
}

bool MemoryFiles::CanReplace(const std::string&) { return true; }

bool MemoryFiles::Remove(const std::string& path) {
  for (const auto& [file, open] : open_) {
    if (open.path == path) Fault("removing a file that is still open", file);
  }
  return files_.erase(path) == 1;
}

bool MemoryFiles::Rename(const std::string& from, const std::string& to) {
  auto found = files_.find(from);
  if (found == files_.end()) return false;
  for (const auto& [file, open] : open_) {
    if (open.path == from) Fault("renaming a file that is still open", file);
  }
  // The bytes are moved out first because erase destroys the entry that found points to.
  std::vector<uint8_t> bytes = std::move(found->second);
  files_.erase(found);
  files_[to] = std::move(bytes);
  return true;
}

}  // namespace dxfkrd::fuzz
