// bnimg as a user runs it: every command on the bundled samples, and the failures a user meets,
// with their exit status and their one-line messages.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "codec/deflate/checksum.h"
#include "codec/image.h"
#include "tests/support/test_support.h"
#ifdef BNIMG_PATH
#include "tools/bnimg.h"
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class Bnimg : public bntest::HostTest {
 protected:
  void SetUp() override {
#ifndef BNIMG_PATH
    GTEST_SKIP() << "bnimg is not built (BN_BUILD_TOOLS=OFF)";
#else
    HostTest::SetUp();
    dir_ = fs::temp_directory_path() / ("bn_bnimg_" + std::to_string(getpid()));
    fs::create_directories(dir_);
#endif
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
    HostTest::TearDown();
  }
  Outcome run_bnimg(const std::string& args) {
#ifdef BNIMG_PATH
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    std::string cmd = "cd " + bntest::source_dir() + " && " BNIMG_PATH " " + args + " >" + out.string() + " 2>" + err.string();
    int raw = std::system(cmd.c_str());
    return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
#else
    return Outcome{-1, "", ""};
#endif
  }
  // The same with standard input from a file.
  Outcome run_bnimg_from(const std::string& input, const std::string& args) {
    return run_bnimg(args + " <" + input);
  }
  // bnimg with its standard output on a terminal (a pseudo-terminal), NO_COLOR set to no_color
  // (unset when null); the terminal's line ends are read back as plain line feeds.
  Outcome run_on_terminal(const std::vector<std::string>& args, const char* no_color) {
#ifdef BNIMG_PATH
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      if (chdir(bntest::source_dir().c_str()) != 0) _exit(126);
      if (no_color != nullptr) setenv("NO_COLOR", no_color, 1);
      else unsetenv("NO_COLOR");
      std::vector<char*> argv = {const_cast<char*>(BNIMG_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(BNIMG_PATH, argv.data());
      _exit(127);
    }
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);) {
      if (n > 0) out.append(buf, static_cast<size_t>(n));
    }
    close(master);
    int raw = 0;
    waitpid(pid, &raw, 0);
    std::string plain;
    for (char c : out) {
      if (c != '\r') plain += c;
    }
    return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, plain, ""};
#else
    return Outcome{-1, "", ""};
#endif
  }
  // What the library makes of a file's bytes.
  static bool decode(const std::string& path, bn::png::Image& image) {
    auto bytes = bntest::read_file(path);
    return bytes && bn::png::load_memory(bytes->data(), bytes->size(), image);
  }
  std::string tmp(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

const std::vector<std::pair<std::string, std::string>> kSamples = {
    {"samples/plasma.png", "png 120x80"}, {"samples/ball.png", "png 80x40"}, {"samples/cloud.bmp", "bmp 64x48"},
    {"samples/badge.tga", "tga 64x48"},   {"samples/layers.xcf", "xcf 96x64"},
};

TEST_F(Bnimg, InfoNamesFormatAndSizeOfEachSample) {
  std::string args = "info";
  std::vector<std::string> expect;
  for (const auto& s : kSamples) {
    args += " " + s.first;
    expect.push_back(s.first + ": " + s.second);
  }
  Outcome r = run_bnimg(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out), expect);
  EXPECT_EQ(r.err, "");
}

TEST_F(Bnimg, ConvertKeepsThePixelsInEveryFormat) {
  for (const auto& s : kSamples) {
    bn::png::Image original;
    ASSERT_TRUE(decode(bntest::source_dir() + "/" + s.first, original)) << s.first;
    for (const char* fmt : {"png", "bmp", "tga", "xcf", "pam"}) {
      SCOPED_TRACE(s.first + " to " + fmt);
      std::string out = tmp("out." + std::string(fmt));
      Outcome r = run_bnimg("convert " + s.first + " " + out);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      Bytes want(original.pixels.begin(), original.pixels.end());
      if (std::string(fmt) == "pam") {
        std::string pam = slurp(out);
        std::string header = "P7\nWIDTH " + std::to_string(original.width) + "\nHEIGHT " + std::to_string(original.height) +
                             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        ASSERT_EQ(pam.substr(0, header.size()), header);
        EXPECT_TRUE(Bytes(pam.begin() + header.size(), pam.end()) == want);
        continue;
      }
      bn::png::Image back;
      ASSERT_TRUE(decode(out, back));
      EXPECT_EQ(back.width, original.width);
      EXPECT_EQ(back.height, original.height);
      Bytes got(back.pixels.begin(), back.pixels.end());
      if (std::string(fmt) == "bmp") {
        // A BMP whose alpha bytes are all 0 reads back opaque; none of the samples is one.
        bool all_clear = true;
        for (size_t i = 3; i < want.size(); i += 4) all_clear = all_clear && want[i] == 0;
        ASSERT_FALSE(all_clear);
      }
      EXPECT_TRUE(got == want);
    }
  }
}

TEST_F(Bnimg, FormatOptionOverridesTheExtension) {
  std::string out = tmp("picture.dat");
  Outcome r = run_bnimg("convert --format TGA samples/badge.tga " + out);
  ASSERT_EQ(r.status, 0) << r.err;
  auto bytes = bntest::read_file(out);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bn::png::detect_format(bytes->data(), bytes->size()), bn::png::Tga);
  r = run_bnimg("convert samples/badge.tga " + tmp("UPPER.BMP"));
  ASSERT_EQ(r.status, 0) << r.err;
  bytes = bntest::read_file(tmp("UPPER.BMP"));
  EXPECT_EQ(bn::png::detect_format(bytes->data(), bytes->size()), bn::png::Bmp);
}

// On a terminal: 24-bit colour, two pixel rows a text line with the upper half block.
TEST_F(Bnimg, ViewPrintsAScaledTrueColourPreviewOnATerminal) {
  for (const char* no_color : {static_cast<const char*>(nullptr), ""}) {  // an empty NO_COLOR counts as unset
    SCOPED_TRACE(no_color == nullptr ? "NO_COLOR unset" : "NO_COLOR empty");
    Outcome r = run_on_terminal({"view", "--width", "30", "samples/plasma.png"}, no_color);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> l = lines(r.out);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0], "samples/plasma.png: png 120x80");
    // 120x80 shown 30 wide: 20 pixel rows, two a text line.
    ASSERT_EQ(l.size(), 1u + 10);
    for (size_t i = 1; i < l.size(); i++) {
      size_t blocks = 0;
      for (size_t p = l[i].find("\xe2\x96\x80"); p != std::string::npos; p = l[i].find("\xe2\x96\x80", p + 1)) blocks++;
      EXPECT_EQ(blocks, 30u);
      EXPECT_NE(l[i].find("\x1b[38;2;"), std::string::npos);
      EXPECT_EQ(l[i].substr(l[i].size() - 4), "\x1b[0m");
    }
  }
  // Narrower pictures are not enlarged.
  Outcome r = run_on_terminal({"view", "--width", "500", "samples/ball.png"}, nullptr);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(lines(r.out).size(), 1u + 20);
}

// Into a pipe or a file, or with NO_COLOR set, no escape code: one plain character a cell, of
// the same grid, darker to brighter; what is transparent stays blank.
TEST_F(Bnimg, ViewWithoutColourPrintsCharacters) {
  const std::vector<Outcome> runs = {run_bnimg("view --width 30 samples/plasma.png"),
                                     run_on_terminal({"view", "--width", "30", "samples/plasma.png"}, "1")};
  for (const Outcome& r : runs) {
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    std::vector<std::string> l = lines(r.out);
    ASSERT_EQ(l.size(), 1u + 10);
    EXPECT_EQ(l[0], "samples/plasma.png: png 120x80");
    for (size_t i = 1; i < l.size(); i++) {
      EXPECT_EQ(l[i].size(), 30u);
      EXPECT_EQ(l[i].find_first_not_of(" .:-=+*#%@"), std::string::npos) << l[i];
    }
    EXPECT_EQ(l[1], std::string(30, ' '));        // plasma's corners are transparent
    EXPECT_NE(l[5].find_first_of("=+*#%@"), std::string::npos);  // its middle is bright
  }
  EXPECT_EQ(runs[0].out, runs[1].out);
}

TEST_F(Bnimg, FileFailuresExitOneWithOneLineNamingTheFile) {
  // A PNG cut short: recognised, not decodable, and the reader says where.
  auto png = bntest::read_file(bntest::source_dir() + "/samples/plasma.png");
  ASSERT_TRUE(png);
  png->resize(png->size() / 2);
  ASSERT_TRUE(bntest::write_file(tmp("cut.png"), *png));
  struct Case {
    std::string args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"info samples/missing.png", "bnimg: samples/missing.png: cannot read: No such file or directory\n"},
      {"info README.md", "bnimg: README.md: not a recognised image (PNG, BMP, TGA or XCF)\n"},
      {"info " + tmp("cut.png"), "bnimg: " + tmp("cut.png") + ": png: IDAT: length past the end of the file at byte 130\n"},
      {"info samples", "bnimg: samples: cannot read: it is a directory\n"},
      {"view README.md", "bnimg: README.md: not a recognised image (PNG, BMP, TGA or XCF)\n"},
      {"convert samples/missing.png " + tmp("x.png"), "bnimg: samples/missing.png: cannot read: No such file or directory\n"},
      {"convert samples/badge.tga " + tmp("no/such/dir/x.png"),
       "bnimg: " + tmp("no/such/dir/x.png") + ": cannot write: No such file or directory\n"},
      // The reader's own reason: the file's buffer is refused by the simulated host.
      {"--memory 16K info samples/plasma.png",
       "bnimg: samples/plasma.png: png: allocation refused: 24032 bytes (the simulated host's budget is 16K, see "
       "--memory)\n"},
      {"--memory 16K convert samples/plasma.png " + tmp("x.png"),
       "bnimg: samples/plasma.png: png: allocation refused: 24032 bytes (the simulated host's budget is 16K, see "
       "--memory)\n"},
      {"--memory 16K view samples/plasma.png",
       "bnimg: samples/plasma.png: png: allocation refused: 24032 bytes (the simulated host's budget is 16K, see "
       "--memory)\n"},
      // The budget in the units it was given in.
      {"--memory 16384 info samples/plasma.png",
       "bnimg: samples/plasma.png: png: allocation refused: 24032 bytes (the simulated host's budget is 16384 bytes, "
       "see --memory)\n"},
      {"--memory 0016k info samples/plasma.png",
       "bnimg: samples/plasma.png: png: allocation refused: 24032 bytes (the simulated host's budget is 0016k, see "
       "--memory)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome r = run_bnimg(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // info goes on past a bad file and still reports the good ones.
  Outcome r = run_bnimg("info samples/missing.png samples/badge.tga");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "samples/badge.tga: tga 64x48\n");
  EXPECT_EQ(lines(r.err).size(), 1u);
}

TEST_F(Bnimg, AReasonBelongsToItsOwnFile) {
  // plasma.png's buffer is refused; the cut TGA after it fails before it asks for memory, so
  // its line must not repeat the refusal, and the whole TGA after both still decodes.
  auto tga = bntest::read_file(bntest::source_dir() + "/samples/badge.tga");
  ASSERT_TRUE(tga);
  tga->resize(700);
  ASSERT_TRUE(bntest::write_file(tmp("cut.tga"), *tga));
  Outcome r = run_bnimg("--memory 16K info samples/plasma.png " + tmp("cut.tga") + " samples/badge.tga");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "samples/badge.tga: tga 64x48\n");
  std::vector<std::string> err = lines(r.err);
  ASSERT_EQ(err.size(), 2u) << r.err;
  EXPECT_NE(err[0].find("allocation refused"), std::string::npos) << err[0];
  EXPECT_EQ(err[1].rfind("bnimg: " + tmp("cut.tga") + ": ", 0), 0u) << err[1];
  EXPECT_EQ(err[1].find("allocation"), std::string::npos) << err[1];
}

// The reason line from a record, for the kinds of record a reader can leave: with and without a
// byte offset, and a refused allocation, whose record carries no format when the file's buffer
// itself was refused (the format is then the detected one).
TEST_F(Bnimg, ReasonLineFromTheRecord) {
#ifdef BNIMG_PATH
  using bn::png::kNoOffset;
  struct Case {
    bn::png::Refusal record;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"png", "IDAT: CRC mismatch", 8231, 0}, "png: IDAT: CRC mismatch at byte 8231"},
      {{"xcf", "precision 16-bit not supported", kNoOffset, 0}, "xcf: precision 16-bit not supported"},
      {{"tga", "run-length packet past the end", 0, 0}, "tga: run-length packet past the end at byte 0"},
      {{nullptr, "allocation refused", kNoOffset, 24032},
       "bmp: allocation refused: 24032 bytes (the simulated host's budget is 16K, see --memory)"},
      {{"png", "allocation refused", 57, 1ull << 40},
       "png: allocation refused: 1024G at byte 57 (the simulated host's budget is 16K, see --memory)"},
  };
  host().set_budget(16384);
  for (const Case& c : cases) EXPECT_EQ(bnimg::refusal_text(c.record, "bmp"), c.line);
#endif
}

// The stored texts in tests/tools/expected/ are the tool's output for one fixture each; the
// first line names the fixture, and a fixture that does not decode says so there ("FILE: xcf,
// not decoded") and gets its reason on standard error. After a deliberate change to the
// output, rewrite them with tests/tools/regenerate_expected and read the diff.
TEST_F(Bnimg, InfoVerboseShowsEachFormatsStructure) {
  std::set<std::string> formats;
  for (const auto& e : fs::directory_iterator(bntest::source_dir() + "/tests/tools/expected")) {
    if (e.path().extension() != ".txt") continue;
    const std::string want = slurp(e.path());
    const std::string first = want.substr(0, want.find('\n'));
    const std::string fixture = first.substr(0, first.find(": "));
    const std::string format = first.substr(fixture.size() + 2, 3);
    const bool decodes = first.find(", not decoded") == std::string::npos;
    SCOPED_TRACE(fixture);
    formats.insert(format);
    Outcome r = run_bnimg("info -v " + fixture);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.status, decodes ? 0 : 1);
    if (decodes) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
      EXPECT_EQ(r.err.rfind("bnimg: " + fixture + ": ", 0), 0u) << r.err;
    }
  }
  EXPECT_EQ(formats, (std::set<std::string>{"bmp", "png", "tga", "xcf"}));
}

// Damaged files: the structure as far as it goes, then the failure; never a crash. Each
// sample is cut short at lengths that end inside its headers, records and data, and has
// header fields set to values no file should hold.
TEST_F(Bnimg, InfoVerboseShowsWhatADamagedFileHolds) {
  auto plasma = bntest::read_file(bntest::source_dir() + "/samples/plasma.png");
  ASSERT_TRUE(plasma);
  Bytes bad_crc = *plasma;
  bad_crc[130 + 8 + 100] ^= 0x01;  // a byte of the IDAT payload
  Bytes cut = *plasma;
  cut.resize(10000);
  // The reader's walk stops at the chunk it refuses: the chunks before it are shown, and the
  // reason names the one refused.
  struct Case {
    std::string name;
    Bytes bytes;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"crc.png", bad_crc, "png: IDAT: CRC mismatch at byte 130"},
      {"cut.png", cut, "png: IDAT: length past the end of the file at byte 130"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(bntest::write_file(tmp(c.name), c.bytes));
    Outcome r = run_bnimg("info -v " + tmp(c.name));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind(tmp(c.name) + ": png, not decoded\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  chunks: 5\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    tIME at 111: length 7, CRC ok\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("IDAT"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "bnimg: " + tmp(c.name) + ": " + c.reason + "\n");
  }

  struct Poke {
    size_t at;
    Bytes value;
  };
  const std::vector<std::pair<std::string, std::vector<Poke>>> samples = {
      {"samples/ball.png", {{33, {0xFF, 0xFF, 0xFF, 0xF0}}, {132, {0x80, 0, 0, 0}}}},  // acTL, fcTL lengths
      {"samples/cloud.bmp", {{14, {0xFF, 0xFF, 0xFF, 0xFF}}, {28, {8, 0}}, {46, {0xFF, 0xFF, 0xFF, 0xFF}}}},
      {"samples/badge.tga", {{0, {0xFF}}, {1, {1}}, {5, {0xFF, 0xFF}}}},  // ID length, map type and length
      {"samples/layers.xcf", {{30, {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xF0}}, {335, {0xFF, 0xFF, 0xFF, 0xFF}}}},
  };
  for (const auto& s : samples) {
    auto original = bntest::read_file(bntest::source_dir() + "/" + s.first);
    ASSERT_TRUE(original);
    std::vector<Bytes> variants;
    for (size_t n : {size_t{9}, size_t{17}, size_t{20}, size_t{26}, size_t{31}, size_t{40}, size_t{57}, size_t{70},
                     size_t{100}, size_t{200}, size_t{345}, size_t{720}, original->size() / 2, original->size() - 13,
                     original->size() - 1}) {
      if (n < original->size()) variants.emplace_back(original->begin(), original->begin() + n);
    }
    for (const Poke& p : s.second) {
      Bytes b = *original;
      std::copy(p.value.begin(), p.value.end(), b.begin() + p.at);
      variants.push_back(b);
    }
    const std::string name = tmp("damaged" + fs::path(s.first).extension().string());
    for (size_t i = 0; i < variants.size(); i++) {
      SCOPED_TRACE(s.first + " variant " + std::to_string(i) + " of " + std::to_string(variants[i].size()) + " bytes");
      ASSERT_TRUE(bntest::write_file(name, variants[i]));
      Outcome r = run_bnimg("info -v " + name);
      ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.err;
      EXPECT_EQ(lines(r.err).size(), r.status == 0 ? 0u : 1u) << r.err;
      if (r.status == 0 || r.out.empty()) continue;  // an unrecognised file shows no structure
      EXPECT_EQ(r.out.rfind(name + ": ", 0), 0u) << r.out;
    }
  }
}

// Every format's refusal has one form: bnimg, the file, the reader's name once, its reason.
TEST_F(Bnimg, RefusalsReadTheSameForEveryFormat) {
  const std::string samples = bntest::source_dir() + "/samples/";
  auto cut = [&](const std::string& name, size_t n) {
    Bytes b = *bntest::read_file(samples + name);
    b.resize(n);
    return b;
  };
  Bytes crc = *bntest::read_file(samples + "plasma.png");
  crc[130 + 8 + 100] ^= 0x01;
  // A 1 x 2 picture whose IHDR then says one row: the stream holds a row more than it.
  Bytes rgba(2 * 4, 9);
  ASSERT_TRUE(bn::png::save_png_rgba8_file("two.png", rgba.data(), 1, 2));
  Bytes surplus = *host().file("two.png");
  surplus[16 + 7] = 1;  // IHDR height
  const uint32_t ihdr_crc = bn::png::crc32_update(0, surplus.data() + 12, 17);
  for (int i = 0; i < 4; i++) surplus[29 + i] = static_cast<uint8_t>(ihdr_crc >> (24 - 8 * i));
  Bytes bad_bits = *bntest::read_file(samples + "cloud.bmp");
  bad_bits[28] = 3;  // a bit count no BMP has
  struct Case {
    std::string name;
    Bytes bytes;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"crc.png", crc, "png: IDAT: CRC mismatch at byte 130"},
      {"surplus.png", surplus, "png: IDAT: more image data than the picture holds at byte 33"},
      {"cut.bmp", cut("cloud.bmp", 5000), "bmp: pixel data past the end at byte 138"},
      {"bits.bmp", bad_bits, "bmp: bit count not supported at byte 28"},
      {"cut.tga", cut("badge.tga", 700), "tga: run-length packet past the end at byte 700"},
      {"cut.xcf", cut("layers.xcf", 600), "xcf: layer offset past the end at byte 303"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(bntest::write_file(tmp(c.name), c.bytes));
    const std::string f = tmp(c.name);
    for (const std::string& args : {"info " + f, "view " + f, "convert " + f + " " + tmp("x.png")}) {
      Outcome r = run_bnimg(args);
      EXPECT_EQ(r.status, 1) << args;
      EXPECT_EQ(r.err, "bnimg: " + tmp(c.name) + ": " + c.reason + "\n");
    }
  }
}

TEST_F(Bnimg, VersionIsTheProjects) {
#ifdef BN_VERSION
  Outcome r = run_bnimg("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("bnimg ") + BN_VERSION + "\n");
  EXPECT_EQ(r.err, "");
#endif
}

// "-" reads standard input as IN or FILE and writes standard output as OUT, which then needs
// --format: it has no name to tell the format by.
TEST_F(Bnimg, DashIsStandardInputAndOutput) {
  const std::string badge = bntest::source_dir() + "/samples/badge.tga";
  Outcome r = run_bnimg_from(badge, "info -");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "standard input: tga 64x48\n");
  r = run_bnimg_from(badge, "info -v -");
  EXPECT_EQ(r.out.rfind("standard input: tga 64x48\n  image type 10 (run-length true colour)", 0), 0u) << r.out;
  r = run_bnimg_from(bntest::source_dir() + "/README.md", "info -");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "bnimg: standard input: not a recognised image (PNG, BMP, TGA or XCF)\n");
  r = run_bnimg_from("/dev/null", "view -");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "bnimg: standard input: empty file\n");

  // From standard input to a file, and from a file to standard output: the same bytes as
  // file to file.
  ASSERT_EQ(run_bnimg("convert samples/badge.tga " + tmp("want.bmp")).status, 0);
  const auto want = bntest::read_file(tmp("want.bmp"));
  ASSERT_TRUE(want);
  r = run_bnimg_from(badge, "convert - " + tmp("in.bmp"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(bntest::read_file(tmp("in.bmp")), want);
  r = run_bnimg("convert --format bmp samples/badge.tga -");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == *want);
  r = run_bnimg_from(badge, "convert --format pam - -");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("P7\nWIDTH 64\nHEIGHT 48\n", 0), 0u);

  r = run_bnimg("convert samples/badge.tga -");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("bnimg: standard output has no name to tell the format by; give --format", 0), 0u) << r.err;
}

// convert holds the pixels and one file at a time: the input is decoded where the store holds
// it (the library takes only what its reader takes, PNG's copy), and gone before the output is
// made; the writer builds its file once, at its size. The simulated host counts every byte the
// library holds.
TEST_F(Bnimg, ConvertHoldsThePixelsAndOneFileAtATime) {
#ifdef BNIMG_PATH
  const uint32_t w = 640, h = 480;
  Bytes rgba(size_t{w} * h * 4);
  for (size_t i = 0; i < rgba.size(); i++) rgba[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  const uint64_t pixels = rgba.size();
  const uint64_t slack = 256 << 10;  // the Inflater's window, row buffers, the file layer's records
  for (const char* in : {"png", "bmp", "tga", "xcf"}) {
    const bn::png::FormatEntry* source = bn::png::format_named(in);
    ASSERT_TRUE(source->save("source", rgba.data(), w, h));
    const Bytes file = *host().file("source");
    host().remove_file("source");
    const std::string path = tmp(std::string("source.") + in);
    ASSERT_TRUE(bntest::write_file(path, file));
    for (const char* out : {"png", "bmp", "tga", "xcf", "pam"}) {
      SCOPED_TRACE(std::string(in) + " to " + out);
      bnimg::Target target;
      ASSERT_TRUE(bnimg::target_named(out, target));
      const uint64_t live = host().stats().live_bytes;
      host().reset_peak();
      uint64_t written = 0;
      {
        bn::png::Image image;
        bnimg::LoadResult r = bnimg::load_image(path, image, false);
        ASSERT_TRUE(r.ok) << r.error;
        const uint64_t load_peak = host().stats().peak_bytes - live;
        EXPECT_LE(load_peak, pixels + file.size() + slack);
        ASSERT_EQ(bnimg::save_image(tmp(std::string("out.") + out), target, image), "");
        written = fs::file_size(tmp(std::string("out.") + out));
      }
      EXPECT_LE(host().stats().peak_bytes - live, pixels + std::max<uint64_t>(file.size(), written) + slack);
      EXPECT_EQ(host().stats().live_bytes, live);
      EXPECT_TRUE(host().file_names().empty());
    }
  }
#endif
}

TEST_F(Bnimg, TgaBeyondItsSizeFieldsIsRefused) {
  // A 65536 x 1 PNG, written by the library, cannot become a TGA.
  Bytes px(65536 * 4, 200);
  ASSERT_TRUE(bn::png::save_png_rgba8_file("wide.png", px.data(), 65536, 1));
  ASSERT_TRUE(bntest::write_file(tmp("wide.png"), *host().file("wide.png")));
  Outcome r = run_bnimg("convert " + tmp("wide.png") + " " + tmp("wide.tga"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "bnimg: " + tmp("wide.tga") + ": tga: width or height above 65535\n");
  EXPECT_FALSE(fs::exists(tmp("wide.tga")));
  r = run_bnimg("convert " + tmp("wide.png") + " " + tmp("wide.bmp"));
  EXPECT_EQ(r.status, 0) << r.err;
}

// What ./run does with no arguments: the samples through info, every conversion and a preview.
TEST_F(Bnimg, DemoRunsThroughTheSamples) {
#ifdef BNIMG_PATH
  const fs::path out = dir_ / "demo";
  std::string cmd = "BN_DEMO_OUT=" + out.string() + " " + bntest::source_dir() + "/scripts/demo " BNIMG_PATH " >" +
                    (dir_ / "demo.log").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(dir_ / "demo.log");
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(out)) files += e.is_regular_file();
  EXPECT_EQ(files, kSamples.size() * 5);
  std::string log = slurp(dir_ / "demo.log");
  for (const auto& s : kSamples) {
    // Named by info, then above its preview.
    const std::string line = s.first + ": " + s.second + "\n";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << s.first;
    EXPECT_NE(log.find(line, first + 1), std::string::npos) << s.first;
  }
  EXPECT_EQ(log.find('\x1b'), std::string::npos);  // the previews, into a file: no colour codes
#endif
}

TEST_F(Bnimg, UsageErrorsExitTwo) {
  for (const std::string args : {"", "frobnicate x.png", "info", "convert samples/badge.tga", "convert a b c",
                                 "convert samples/badge.tga out.jpg", "convert --format gif samples/badge.tga x.gif",
                                 "--memory lots info samples/badge.tga", "--memory 0 info samples/badge.tga",
                                 "view", "view --width 0 samples/badge.tga", "view --bogus samples/badge.tga",
                                 "info -v", "info --bogus samples/badge.tga"}) {
    SCOPED_TRACE(args);
    Outcome r = run_bnimg(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("bnimg: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
  Outcome help = run_bnimg("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: bnimg"), std::string::npos);
  EXPECT_NE(help.out.find("info [-v] FILE..."), std::string::npos);
  // Sizes with suffixes are understood.
  EXPECT_EQ(run_bnimg("--memory 64M info samples/badge.tga").status, 0);
  EXPECT_EQ(run_bnimg("--memory 1g info samples/badge.tga").status, 0);
}

}  // namespace
