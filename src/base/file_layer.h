// The file layer: every file operation of a conversion goes through this
// interface, so that tests can make a read fail, a write come up short or a
// file refuse to be created, without any switch in the real code path.
// SystemFiles() is the implementation on the operating system's files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dxfkrd {

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// The end of every temporary file's name: a file left behind by a run that
// was killed outright says what it is.
inline constexpr char kTemporarySuffix[] = ".dxfkrd-tmp";

// The most buffers of one FileLayer::ReadScattered, and the most pieces
// of one FileLayer::WriteGathered (the system takes 1024).
inline constexpr std::size_t kMaxScatteredBuffers = 64;
inline constexpr std::size_t kMaxGatheredPieces = 64;

// One piece of a gathered write.
struct WritePiece {
  const uint8_t* bytes;
  std::size_t size;
};

class FileLayer {
 public:
  virtual ~FileLayer() = default;

  // Opens an existing regular file for reading. kNoFile on failure (a
  // directory or other non-regular file counts as a failure).
  virtual FileHandle OpenRead(const std::string& path) = 0;

  // Creates a new file that did not exist before, named
  // "<directory>/<stem>.<random>.dxfkrd-tmp" (the stem shortened as far as
  // needed for the name to fit the file system), for reading and writing. Its
  // permissions are those of modelPath when that file exists, otherwise the
  // usual ones for a new file (read and write, less the umask). Never follows
  // or replaces an existing file. Stores the chosen path in pathOut.
  virtual FileHandle CreateUnique(const std::string& directory, const std::string& stem,
                                  const std::string& modelPath, std::string& pathOut) = 0;

  // Opens a file that this run created, for reading and writing; truncates it
  // when asked. Does not follow a symbolic link.
  virtual FileHandle OpenReadWrite(const std::string& path, bool truncate) = 0;

  // Reads up to n bytes. Returns the count read, 0 at the end, -1 on error.
  virtual long Read(FileHandle file, void* buffer, std::size_t n) = 0;

  // The size in bytes of an open file, -1 when the layer cannot tell.
  virtual int64_t SizeOf(FileHandle file) {
    (void)file;
    return -1;
  }

  // Writes n bytes. Returns the count written, which is less than n only
  // when the file system could not take them all.
  virtual long Write(FileHandle file, const void* buffer, std::size_t n) = 0;

  // Closes the file. False when the system reports an error (for example
  // data that could not be flushed).
  virtual bool Close(FileHandle file) = 0;

  // True when path does not exist, or is a regular file that this process
  // may write: a conversion may then put its result there.
  virtual bool CanReplace(const std::string& path) = 0;

  virtual bool Remove(const std::string& path) = 0;

  // Replaces `to` with `from` in one step. When `to` exists, the system's
  // layer first writes `from` to the disk and afterwards the directory, so
  // that a replaced file survives a power loss whole, old or new.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;

  // The file that writing to path replaces: path itself, or, when path is a
  // symbolic link, the file the link leads to (which need not exist yet), so
  // that a result replaces that file in its own directory and the link
  // stays a link.
  virtual std::string FinalPathOf(const std::string& path) { return path; }

  // True when each Write costs enough (a system call) that the KRD writer
  // should gather small records into large writes. Layers that keep files
  // in memory or count calls (tests) see every record as its own write.
  virtual bool WantsBufferedWrites() const { return false; }

  // True when Read may run on one thread while another makes the layer's
  // other calls (never two calls of Read at once): nothing that Read
  // touches is touched by the rest. A layer that counts or watches its
  // calls says false, and its caller then makes one call at a time.
  virtual bool ReadsWhileWriting() const { return false; }

  // True when one Read of many blocks gives what reads of one block each
  // would give, in the same order: every read of a regular file is whole
  // unless the file ends, and one that fails part way returns the bytes
  // before the failure first. A caller may then read ahead in large
  // pieces and cut them into its blocks.
  virtual bool ReadsWholeRequests() const { return false; }

  // One read into `count` buffers (at most kMaxScatteredBuffers) of `size`
  // bytes each, filled in turn, as one Read of count x size bytes would
  // fill them: the bytes read in all, 0 at the end, -1 on error. For layers
  // that read whole requests; this one calls Read for each buffer and stops
  // after a short one.
  virtual long ReadScattered(FileHandle file, uint8_t* const* buffers, std::size_t count, std::size_t size);

  // Writes `count` pieces (at most kMaxGatheredPieces) in turn, as a Write
  // of each would: the bytes written in all, less than the pieces' sum
  // when the file system could not take them all. For layers that want
  // buffered writes; this one calls Write for each piece and stops after a
  // short one.
  virtual long WriteGathered(FileHandle file, const WritePiece* pieces, std::size_t count);

  // True when both paths exist and name one file: the same path in another
  // spelling, through a symbolic or hard link, or on a file system that
  // ignores case. A layer that cannot tell says false.
  virtual bool IsSameFile(const std::string& a, const std::string& b) {
    (void)a, (void)b;
    return false;
  }
};

// The operating system's files.
FileLayer& SystemFiles();

// A file layer that passes every call to another one (the system's files
// unless told otherwise); layers that change one or two calls derive from
// it and override just those. It does not pass WantsBufferedWrites on, so
// that a layer that watches the writes sees every record as its own write;
// a layer for real work overrides it.
class FileLayerFilter : public FileLayer {
 public:
  explicit FileLayerFilter(FileLayer& inner = SystemFiles()) : inner_(inner) {}

  FileHandle OpenRead(const std::string& path) override { return inner_.OpenRead(path); }
  FileHandle CreateUnique(const std::string& directory, const std::string& stem,
                          const std::string& modelPath, std::string& pathOut) override {
    return inner_.CreateUnique(directory, stem, modelPath, pathOut);
  }
  FileHandle OpenReadWrite(const std::string& path, bool truncate) override {
    return inner_.OpenReadWrite(path, truncate);
  }
  long Read(FileHandle file, void* buffer, std::size_t n) override { return inner_.Read(file, buffer, n); }
  // ReadScattered and WriteGathered are not passed on: FileLayer's read
  // the buffers and write the pieces one by one through Read and Write, so
  // that a filter watching its calls sees each.
  int64_t SizeOf(FileHandle file) override { return inner_.SizeOf(file); }
  long Write(FileHandle file, const void* buffer, std::size_t n) override {
    return inner_.Write(file, buffer, n);
  }
  bool Close(FileHandle file) override { return inner_.Close(file); }
  bool CanReplace(const std::string& path) override { return inner_.CanReplace(path); }
  bool Remove(const std::string& path) override { return inner_.Remove(path); }
  bool Rename(const std::string& from, const std::string& to) override { return inner_.Rename(from, to); }
  std::string FinalPathOf(const std::string& path) override { return inner_.FinalPathOf(path); }
  bool IsSameFile(const std::string& a, const std::string& b) override { return inner_.IsSameFile(a, b); }

 protected:
  FileLayer& inner() { return inner_; }

 private:
  FileLayer& inner_;
};

// Bytes that the KRD writer keeps back for one file until the buffer is full
// or flushed; one per conversion, in its state.
inline constexpr std::size_t kOutputBufferSize = 65536;

struct OutputBuffer {
  FileHandle file = kNoFile;  // the file that the waiting bytes belong to
  std::size_t count = 0;      // bytes waiting
  std::array<uint8_t, kOutputBufferSize> bytes;
};

// Follows path through symbolic links (at most 40) to the name that is not
// a link, or does not exist.
std::string FollowLinks(const std::string& path);

// Splits a path at its last "/" into the directory (empty when there is
// none, "/" for the root) and the name after it.
void SplitParentDirectory(const std::string& path, std::string& directory, std::string& name);

}  // namespace dxfkrd
