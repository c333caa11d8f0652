// Test support: a fresh temporary directory per test, and whole-file helpers.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace hakarin::test {

// Owns one directory on disk from construction to destruction; files put in it must be read before
// the object goes out of scope.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = base / ("hakarin-test-" + std::to_string(rd()) + std::to_string(rd()));
      // False means the name is already taken, so another is drawn; the loop ends only on a
      // directory made by this call. Other errors throw.
      if (std::filesystem::create_directory(path_))
        break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have taken rights from the directory, which would stop the removal. Errors go to
    // `ec`, since a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same directory a second time.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Names of the entries of a directory, sorted.
inline std::string ListDir(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  // The iteration order is unspecified; sorting lets two listings be compared as text.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names)
    out += n + "\n";
  return out;
}

}  // namespace hakarin::test
