// Scratch directories, disks in memory and whole-file reads and writes for the
// tests.
#pragma once

#include <optional>
#include <string>

namespace dakro_test {

/// Ctrl-Z, the byte at which a DOS text file ends.
inline const std::string ctrl_z = "\x1a";

/// A fresh directory that lives as long as the object, removed with all it
/// holds (read-only files included).
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }
  /// The path of `name` inside the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// Copies of files in a fresh directory that every user may enter, for a
/// test that runs them as another user: the tree where they were built may
/// sit in a folder that only its owner can enter. The copies go with the
/// object.
class CopiesForEveryone {
 public:
  CopiesForEveryone();

  /// A copy of the file `path` under its own name, which every user may read
  /// and, where the file may be run, run.
  std::string copy(const std::string& path) const;
  const std::string& path() const { return dir_.path(); }

 private:
  ScopedTempDir dir_;
};

/// A file system of `bytes` in memory, mounted on the directory `path` for as
/// long as the object lives, so that a test can fill a disk or have a disk
/// of its own; mounting needs root.
class MemoryDisk {
 public:
  MemoryDisk(const std::string& path, long bytes);
  ~MemoryDisk();
  MemoryDisk(const MemoryDisk&) = delete;
  MemoryDisk& operator=(const MemoryDisk&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

/// Writes exactly `bytes` to `path`, replacing what it held.
void write_file(const std::string& path, const std::string& bytes);

/// Every byte of `path`, or nothing when it is no regular file or cannot be read.
std::optional<std::string> read_file(const std::string& path);

/// Shows bytes as a C string literal, so a failed comparison shows every CR.
std::string escaped(const std::string& bytes);

}  // namespace dakro_test
