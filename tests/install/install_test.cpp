// cmake --install of both builds into one prefix, side by side, then programs from outside the
// project built against what was installed: hosted ones through find_package(bnimage) and
// pkg-config (the README's example among them, taken from README.md as it stands), freestanding
// ones linked with the archive alone.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/image.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kHostedBuild = BN_BINARY_DIR;

// The command runs inside parentheses, so the redirection covers a whole chain such as "cd x &&
// y", while a ">" inside the command still wins for its own program. Output is appended, so the
// log holds each step run so far. The result is the raw status of std::system, fit only for
// comparing with 0.
int sh(const std::string& cmd, const fs::path& log) {
  return std::system(("(" + cmd + ") >>" + log.string() + " 2>&1").c_str());
}

// The exit status of cmd, run in dir, with its standard output and error kept apart.
int run(const std::string& cmd, const fs::path& dir, std::string& out, std::string& err) {
  const fs::path o = dir / "stdout", e = dir / "stderr";
  const int status = std::system(("cd " + dir.string() + " && (" + cmd + ") >" + o.string() + " 2>" + e.string()).c_str());
  auto read = [](const fs::path& p) {
    auto b = bntest::read_file(p.string());
    return b ? std::string(b->begin(), b->end()) : std::string();
  };
  out = read(o);
  err = read(e);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be read gives "", the same as an empty one, so a program that left no output
// fails the text comparison.
std::string slurp(const fs::path& p) {
  auto b = bntest::read_file(p.string());
  return b ? std::string(b->begin(), b->end()) : "";
}

bool have_pkg_config() { return std::system("command -v pkg-config >/dev/null 2>&1") == 0; }

// The freestanding archive, built from this source tree beside the hosted build: once for all
// the tests of this program, which ctest runs as parallel processes (a lock keeps them from
// building it at the same time). Empty when it does not build.
fs::path freestanding_build(const fs::path& log) {
  const fs::path dir = kHostedBuild / "install-test" / "freestanding";
  fs::create_directories(dir);
  const int lock = ::open((dir.parent_path() / "lock").c_str(), O_CREAT | O_RDWR, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return {};
  int status = 0;
  if (!fs::exists(dir / "CMakeCache.txt")) {
    status = sh(std::string(BN_CMAKE_COMMAND) + " -S " + bntest::source_dir() + " -B " + dir.string() +
                    " -G '" BN_CMAKE_GENERATOR "' -DCMAKE_BUILD_TYPE=Release -DBN_FREESTANDING=ON"
                    " -DBN_BUILD_TESTS=OFF -DBN_BUILD_TOOLS=OFF -DCMAKE_C_COMPILER=" BN_C_COMPILER
                    " -DCMAKE_CXX_COMPILER=" BN_CXX_COMPILER,
                log);
  }
  if (status == 0) status = sh(std::string(BN_CMAKE_COMMAND) + " --build " + dir.string() + " --target bnimage -j 4", log);
  ::close(lock);  // and with it the lock
  return status == 0 ? dir : fs::path();
}

int install(const fs::path& build, const fs::path& prefix, const fs::path& log) {
  return sh(std::string(BN_CMAKE_COMMAND) + " --install " + build.string() + " --prefix " + prefix.string(), log);
}

// Every file under root with its bytes, by path relative to root.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = slurp(entry.path());
  }
  return files;
}

// The fenced code block that follows "<!-- example: NAME -->" in README.md.
std::string readme_example(const std::string& name) {
  const std::string readme = slurp(bntest::source_dir() + "/README.md");
  const size_t marker = readme.find("<!-- example: " + name + " -->");
  if (marker == std::string::npos) return "";
  const size_t fence = readme.find("```", marker);
  const size_t start = readme.find('\n', fence);
  const size_t end = readme.find("\n```", start);
  if (fence == std::string::npos || start == std::string::npos || end == std::string::npos) return "";
  return readme.substr(start + 1, end - start);
}

std::string cmake_configure(const fs::path& src, const fs::path& build, const fs::path& prefix,
                            const std::string& flags) {
  return std::string(BN_CMAKE_COMMAND) + " -S " + src.string() + " -B " + build.string() +
         " -DCMAKE_PREFIX_PATH=" + prefix.string() + " -DCMAKE_C_COMPILER=" BN_C_COMPILER
         " -DCMAKE_CXX_COMPILER=" BN_CXX_COMPILER " -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS='" + flags +
         "' -DCMAKE_EXE_LINKER_FLAGS='" + flags + "'";
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("bn_install_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    log_ = root_ / "log";
    prefix_ = root_ / "prefix";
    freestanding_ = freestanding_build(log_);
    ASSERT_FALSE(freestanding_.empty()) << slurp(log_);
    ASSERT_EQ(install(kHostedBuild, prefix_, log_), 0) << slurp(log_);
    ASSERT_EQ(install(freestanding_, prefix_, log_), 0) << slurp(log_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_, log_, prefix_, freestanding_;
};

TEST_F(Install, PutsBothBuildsSideBySide) {
  // Each archive in lib/ is the one its build made.
  const struct {
    const char* installed;
    fs::path built;
  } archives[] = {
      {"lib/libbnimage.a", freestanding_ / "libbnimage.a"},
      {"lib/libbnimage-hosted.a", kHostedBuild / "libbnimage-hosted.a"},
      {"lib/libbnhost.a", kHostedBuild / "libbnhost.a"},
  };
  for (const auto& a : archives) {
    ASSERT_TRUE(fs::exists(prefix_ / a.installed)) << a.installed;
    EXPECT_TRUE(slurp(prefix_ / a.installed) == slurp(a.built)) << a.installed << " is not " << a.built;
  }
  // The build tree keeps libbnimage.a where scripts and hosts look for it.
  EXPECT_TRUE(slurp(kHostedBuild / "libbnimage.a") == slurp(kHostedBuild / "libbnimage-hosted.a"));
  for (const char* f : {"include/bnimage/codec/image.h", "include/bnimage/codec/formats.h", "include/bnimage/codec/refusal.h", "include/bnimage/crt/vector.h",
                        "include/bnimage/runtime/host.h", "include/bnimage/runtime/bnfs.h", "include/bnimage/host/sim_host.h",
                        "include/bnimage/libc/stdio.h", "lib/cmake/bnimage/bnimageConfig.cmake",
                        "lib/cmake/bnimage/bnimageConfigVersion.cmake", "lib/cmake/bnimage/bnimage-hosted-targets.cmake",
                        "lib/cmake/bnimage/bnimage-freestanding-targets.cmake", "lib/pkgconfig/bnimage.pc",
                        "lib/pkgconfig/bnimage-hosted.pc", "lib/pkgconfig/bnimage-host.pc"}) {
    EXPECT_TRUE(fs::exists(prefix_ / f)) << f;
  }
  if (fs::exists(kHostedBuild / "tools" / "bnimg")) EXPECT_TRUE(fs::exists(prefix_ / "bin" / "bnimg"));
}

// Each public header compiles on its own with the prefix as the only include folder: what it
// includes was installed too. The hosted build's users see them all; the freestanding build's
// all but the simulated host.
TEST_F(Install, EveryInstalledHeaderCompilesOnItsOwn) {
  const fs::path include = prefix_ / "include" / "bnimage";
  const fs::path tu = root_ / "header.cpp";
  int headers = 0;
  for (const auto& entry : fs::recursive_directory_iterator(include)) {
    const std::string header = fs::relative(entry.path(), include).string();
    // libc/ holds C headers for -nostdinc builds, which the freestanding programs below use.
    if (!entry.is_regular_file() || header.rfind("libc/", 0) == 0) continue;
    headers++;
    const std::string line = "#include \"" + header + "\"\n";
    ASSERT_TRUE(bntest::write_file(tu.string(), std::vector<uint8_t>(line.begin(), line.end())));
    const std::string compile = std::string(BN_CXX_COMPILER) + " -std=c++17 -fsyntax-only -Wall -Wextra -I" + include.string();
    EXPECT_EQ(sh(compile + " " + tu.string(), log_), 0) << header << " (hosted)\n" << slurp(log_);
    if (header == "host/sim_host.h") continue;
    EXPECT_EQ(sh(compile + " -ffreestanding -fno-exceptions -fno-rtti -DBN_FREESTANDING=1 " + tu.string(), log_), 0)
        << header << " (freestanding)\n" << slurp(log_);
  }
  EXPECT_GT(headers, 0);
}

TEST_F(Install, EitherOrderGivesTheSamePrefix) {
  const fs::path other = root_ / "other-order";
  ASSERT_EQ(install(freestanding_, other, log_), 0) << slurp(log_);
  ASSERT_EQ(install(kHostedBuild, other, log_), 0) << slurp(log_);
  const auto a = tree(prefix_), b = tree(other);
  for (const auto& [path, bytes] : a) {
    auto it = b.find(path);
    ASSERT_TRUE(it != b.end()) << path << " missing when the freestanding build is installed first";
    EXPECT_TRUE(it->second == bytes) << path << " differs with the order of the installs";
  }
  EXPECT_EQ(a.size(), b.size());
}

TEST_F(Install, AHostedProgramBuildsWithFindPackage) {
  const fs::path build = root_ / "build";
  ASSERT_EQ(sh(cmake_configure(bntest::source_dir() + "/tests/install/consumer", build, prefix_, BN_CONSUMER_FLAGS), log_), 0)
      << slurp(log_);
  // The package says the hosted library keeps the refusal reasons.
  EXPECT_NE(slurp(log_).find("hosted refusal reasons: TRUE"), std::string::npos) << slurp(log_);
  ASSERT_EQ(sh(std::string(BN_CMAKE_COMMAND) + " --build " + build.string(), log_), 0) << slurp(log_);
  std::string out, err;
  EXPECT_EQ(run((build / "consumer").string(), root_, out, err), 0) << err;
  EXPECT_EQ(out, "consumer: ok\n");
}

TEST_F(Install, AHostedProgramBuildsWithPkgConfig) {
  if (!have_pkg_config()) GTEST_SKIP() << "pkg-config is not installed (apt-get install pkg-config)";
  const std::string src = bntest::source_dir() + "/tests/install/consumer/main.cpp";
  const fs::path exe = root_ / "consumer_pc";
  std::string cmd = "PKG_CONFIG_PATH=" + (prefix_ / "lib" / "pkgconfig").string() + " && export PKG_CONFIG_PATH && " +
                    BN_CXX_COMPILER " -std=c++17 " BN_CONSUMER_FLAGS " " + src + " -o " + exe.string() +
                    " $(pkg-config --cflags --libs bnimage-host)";
  ASSERT_EQ(sh(cmd, log_), 0) << slurp(log_);
  std::string out, err;
  EXPECT_EQ(run(exe.string(), root_, out, err), 0) << err;
  EXPECT_EQ(out, "consumer: ok\n");
}

TEST_F(Install, AComponentThatIsNotInstalledIsNamed) {
  const fs::path only = root_ / "freestanding-only";
  ASSERT_EQ(install(freestanding_, only, log_), 0) << slurp(log_);
  const fs::path configure_log = root_ / "configure.log";
  EXPECT_NE(sh(cmake_configure(bntest::source_dir() + "/tests/install/consumer", root_ / "build", only, BN_CONSUMER_FLAGS),
               configure_log),
            0);
  EXPECT_NE(slurp(configure_log).find("hosted"), std::string::npos) << slurp(configure_log);
}

// The README's example, as written there: copy.cpp built with the README's CMakeLists.txt and
// with the README's pkg-config line, then run on a picture, a cut one and a file that is none.
TEST_F(Install, TheReadmeExampleRunsAsWritten) {
  const fs::path src = root_ / "example";
  fs::create_directories(src);
  const std::string program = readme_example("copy.cpp"), project = readme_example("CMakeLists.txt");
  ASSERT_NE(program, "") << "README.md has no <!-- example: copy.cpp --> block";
  ASSERT_NE(project, "") << "README.md has no <!-- example: CMakeLists.txt --> block";
  ASSERT_TRUE(bntest::write_file((src / "copy.cpp").string(), std::vector<uint8_t>(program.begin(), program.end())));
  ASSERT_TRUE(bntest::write_file((src / "CMakeLists.txt").string(), std::vector<uint8_t>(project.begin(), project.end())));

  std::vector<fs::path> programs;
  ASSERT_EQ(sh(cmake_configure(src, src / "build", prefix_, BN_CONSUMER_FLAGS), log_), 0) << slurp(log_);
  ASSERT_EQ(sh(std::string(BN_CMAKE_COMMAND) + " --build " + (src / "build").string(), log_), 0) << slurp(log_);
  programs.push_back(src / "build" / "copy");
  if (have_pkg_config()) {
    // The README's line, with PKG_CONFIG_PATH pointing into this prefix.
    ASSERT_EQ(sh("cd " + src.string() + " && PKG_CONFIG_PATH=" + (prefix_ / "lib" / "pkgconfig").string() +
                     " && export PKG_CONFIG_PATH && " BN_CXX_COMPILER " " BN_CONSUMER_FLAGS
                     " -std=c++17 copy.cpp -o copy $(pkg-config --cflags --libs bnimage-host)",
                 log_),
              0)
        << slurp(log_);
    programs.push_back(src / "copy");
  } else {
    RecordProperty("skipped_pkg_config", "pkg-config is not installed: the README's pkg-config line is not built");
  }

  const std::string ball = bntest::source_dir() + "/samples/ball.png";
  const auto ball_bytes = bntest::read_file(ball);
  ASSERT_TRUE(ball_bytes.has_value());
  ASSERT_TRUE(bntest::write_file((root_ / "cut.png").string(),
                                 std::vector<uint8_t>(ball_bytes->begin(), ball_bytes->begin() + 100)));
  ASSERT_TRUE(bntest::write_file((root_ / "notes.txt").string(), {'n', 'o', 't', 'e', 's', '\n'}));
  const struct {
    std::string args;
    int status;
    std::string out;
    std::string err_starts;
  } cases[] = {
      {ball + " out.png", 0, ball + ": 80x40, written to out.png\n", ""},
      {"cut.png out.png", 1, "", "copy: cut.png: png: "},
      {"notes.txt out.png", 1, "", "copy: notes.txt: not a picture the library reads\n"},
      {"missing.png out.png", 1, "", "copy: cannot read missing.png\n"},
      {"", 2, "", "usage: copy IN OUT.png\n"},
  };
  for (const fs::path& exe : programs) {
    for (const auto& c : cases) {
      SCOPED_TRACE(exe.string() + " " + c.args);
      fs::remove(root_ / "out.png");
      std::string out, err;
      EXPECT_EQ(run(exe.string() + " " + c.args, root_, out, err), c.status) << err;
      EXPECT_EQ(out, c.out);
      EXPECT_EQ(err.substr(0, c.err_starts.size()), c.err_starts);
      if (c.status != 0) {
        EXPECT_FALSE(fs::exists(root_ / "out.png"));
        continue;
      }
      // The PNG written holds the picture read.
      bnhost::ScopedHost host;
      const auto written = bntest::read_file((root_ / "out.png").string());
      ASSERT_TRUE(written.has_value());
      bn::png::Image in, copy;
      ASSERT_TRUE(bn::png::load_memory(ball_bytes->data(), ball_bytes->size(), in));
      ASSERT_TRUE(bn::png::load_memory(written->data(), written->size(), copy));
      EXPECT_EQ(copy.width, in.width);
      EXPECT_EQ(copy.height, in.height);
      EXPECT_TRUE(copy.pixels.size() == in.pixels.size() &&
                  std::equal(in.pixels.begin(), in.pixels.end(), copy.pixels.begin()));
    }
  }
}

// A boot host's C code, compiled as the README says (the package's C headers, -ffreestanding
// -nostdinc) and linked with lib/libbnimage.a and nothing else; run here, it prints what the
// archive's C runtime formatted.
TEST_F(Install, AFreestandingCProgramLinksWithTheArchiveAlone) {
  const std::string dir = bntest::source_dir() + "/tests/install/freestanding";
  const fs::path object = root_ / "host.o", exe = root_ / "host.elf";
  ASSERT_EQ(sh(std::string(BN_C_COMPILER) + " -std=c99 -O2 -ffreestanding -nostdinc -I" +
                   (prefix_ / "include" / "bnimage" / "libc").string() + " -I" + dir +
                   " -fno-pie -fno-stack-protector -mno-red-zone -Wall -Wextra -Werror -c " + dir + "/host.c -o " +
                   object.string(),
               log_),
            0)
      << slurp(log_);
  ASSERT_EQ(sh("ld -static -nostdlib --no-undefined -e host_start -o " + exe.string() + " " + object.string() + " " +
                   (prefix_ / "lib" / "libbnimage.a").string(),
               log_),
            0)
      << slurp(log_);
  std::string out, err;
  EXPECT_EQ(run(exe.string(), root_, out, err), 0) << err;
  EXPECT_EQ(out, "freestanding: 1250 7 libbnimage.a\n");
}

TEST_F(Install, AFreestandingProgramBuildsWithFindPackage) {
  const fs::path build = root_ / "build";
  ASSERT_EQ(sh(cmake_configure(bntest::source_dir() + "/tests/install/freestanding-consumer", build, prefix_, ""), log_), 0)
      << slurp(log_);
  // Built without BN_REFUSAL_REASONS, as the freestanding build is by default, and the package
  // says so although the hosted build beside it installed the refusal header.
  EXPECT_NE(slurp(log_).find("freestanding refusal reasons: FALSE"), std::string::npos) << slurp(log_);
  ASSERT_EQ(sh(std::string(BN_CMAKE_COMMAND) + " --build " + build.string(), log_), 0) << slurp(log_);
  std::string out, err;
  EXPECT_EQ(run((build / "host").string(), root_, out, err), 0) << err;
  EXPECT_EQ(out, "freestanding C++: a PNG signature\n");
}

}  // namespace
