// cmake --install into a temporary prefix, then a small outside program built against what was
// installed: through find_package(bnimage) and through pkg-config.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

int sh(const std::string& cmd, const fs::path& log) {
  return std::system(("(" + cmd + ") >>" + log.string() + " 2>&1").c_str());
}

std::string slurp(const fs::path& p) {
  auto b = bntest::read_file(p.string());
  return b ? std::string(b->begin(), b->end()) : "";
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("bn_install_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    log_ = root_ / "log";
    prefix_ = root_ / "prefix";
    ASSERT_EQ(sh(std::string(BN_CMAKE_COMMAND) + " --install " BN_BINARY_DIR " --prefix " + prefix_.string(), log_), 0)
        << slurp(log_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_, log_, prefix_;
};

TEST_F(Install, PutsHeadersLibrariesToolAndPackageFilesInPlace) {
  for (const char* f : {"include/bnimage/codec/image.h", "include/bnimage/codec/formats.h", "include/bnimage/codec/refusal.h",
                        "include/bnimage/crt/vector.h", "include/bnimage/runtime/host.h",
                        "include/bnimage/runtime/bnfs.h", "include/bnimage/host/sim_host.h", "lib/libbnimage.a",
                        "lib/libbnhost.a", "lib/cmake/bnimage/bnimageConfig.cmake",
                        "lib/pkgconfig/bnimage.pc", "lib/pkgconfig/bnimage-host.pc"}) {
    EXPECT_TRUE(fs::exists(prefix_ / f)) << f;
  }
  if (fs::exists(fs::path(BN_BINARY_DIR) / "tools" / "bnimg")) EXPECT_TRUE(fs::exists(prefix_ / "bin" / "bnimg"));
}

TEST_F(Install, AnOutsideProgramBuildsWithFindPackage) {
  const std::string src = bntest::source_dir() + "/tests/install/consumer";
  const fs::path build = root_ / "build";
  std::string configure = std::string(BN_CMAKE_COMMAND) + " -S " + src + " -B " + build.string() +
                          " -DCMAKE_PREFIX_PATH=" + prefix_.string() + " -DCMAKE_CXX_COMPILER=" BN_CXX_COMPILER
                          " -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS='" BN_CONSUMER_FLAGS "'" +
                          " -DCMAKE_EXE_LINKER_FLAGS='" BN_CONSUMER_FLAGS "'";
  ASSERT_EQ(sh(configure, log_), 0) << slurp(log_);
  ASSERT_EQ(sh(std::string(BN_CMAKE_COMMAND) + " --build " + build.string(), log_), 0) << slurp(log_);
  const fs::path out = root_ / "out";
  EXPECT_EQ(sh("cd " + root_.string() + " && " + (build / "consumer").string() + " >" + out.string(), log_), 0)
      << slurp(log_);
  EXPECT_EQ(slurp(out), "consumer: ok\n");
}

TEST_F(Install, AnOutsideProgramBuildsWithPkgConfig) {
  if (std::system("command -v pkg-config >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pkg-config is not installed (apt-get install pkg-config)";
  }
  const std::string src = bntest::source_dir() + "/tests/install/consumer/main.cpp";
  const fs::path exe = root_ / "consumer_pc";
  std::string cmd = "PKG_CONFIG_PATH=" + (prefix_ / "lib" / "pkgconfig").string() + " && export PKG_CONFIG_PATH && " +
                    BN_CXX_COMPILER " -std=c++17 " BN_CONSUMER_FLAGS " " + src + " -o " + exe.string() +
                    " $(pkg-config --cflags --libs bnimage-host)";
  ASSERT_EQ(sh(cmd, log_), 0) << slurp(log_);
  const fs::path out = root_ / "out";
  EXPECT_EQ(sh("cd " + root_.string() + " && " + exe.string() + " >" + out.string(), log_), 0) << slurp(log_);
  EXPECT_EQ(slurp(out), "consumer: ok\n");
}

}  // namespace
