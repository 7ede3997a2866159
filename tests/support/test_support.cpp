#include "tests/support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace bntest {

std::string source_dir() { return BN_SOURCE_DIR; }
std::string data_dir() { return source_dir() + "/tests/data"; }

std::optional<std::string> corpora_dir() {
  std::filesystem::path p = std::filesystem::path(source_dir()) / ".." / "shared" / "corpora";
  if (std::filesystem::is_directory(p)) return std::filesystem::canonical(p).string();
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<std::string> list_files(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (!e.is_regular_file()) continue;
    std::string p = e.path().string();
    if (suffix.empty() || (p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)) {
      out.push_back(p);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace bntest
