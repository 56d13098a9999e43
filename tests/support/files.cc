// Scratch directories, disks in memory and whole-file reads and writes for the
// tests.
#include "support/files.h"

#include <sys/mount.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace dakro_test {

// Gives tests throwaway directories and mounts tied to an object's lifetime, plus whole-file input
// and output in binary. Constructors create the resource and destructors release it without
// reporting errors; CopiesForEveryone builds on ScopedTempDir, so its copies vanish with that
// directory. Failures surface differently: a directory or write throws, a mount leaves a flag
// false, and a read returns nullopt.
ScopedTempDir::ScopedTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dakro-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// mkdtemp makes the directory with mode 0700, so it is widened to 0755 here; otherwise other users
// could not reach the copies.
CopiesForEveryone::CopiesForEveryone() {
  std::filesystem::permissions(
      dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                       std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                       std::filesystem::perms::others_exec);
}

std::string CopiesForEveryone::copy(const std::string& path) const {
  namespace fs = std::filesystem;
  // Only the last path component is kept, so copying a/x and then b/x leaves just the second.
  std::string copy = dir_ / fs::path(path).filename().string();
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
  fs::perms readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                       fs::perms::others_read;
  // The owner's execute bit decides for everyone: a 0700 source becomes 0755, a 0600 one 0644.
  if ((fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none)
    readable |= fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  fs::permissions(copy, readable);
  return copy;
}

MemoryDisk::MemoryDisk(const std::string& path, long bytes) : path_(path) {
  std::string options = "size=" + std::to_string(bytes);
  mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

MemoryDisk::~MemoryDisk() {
  // MNT_DETACH unhooks the mount even while something still holds a file open on it.
  if (mounted_) (void)umount2(path_.c_str(), MNT_DETACH);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> read_file(const std::string& path) {
  // A device such as /dev/full would never end.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // An empty file yields an empty string, distinct from nullopt.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string escaped(const std::string& bytes) {
  std::ostringstream out;
  out << '"';
  for (char byte : bytes) {
    // Where char is signed, byte 0xE9 would otherwise widen to a negative int and print as
    // FFFFFFE9, too long for `code`.
    auto c = static_cast<unsigned char>(byte);
    if (c == '\\' || c == '"') {
      out << '\\' << c;
    } else if (c >= 0x20 && c < 0x7F) {
      out << c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out << code;
    }
  }
  out << '"';
  return out.str();
}

}  // namespace dakro_test
