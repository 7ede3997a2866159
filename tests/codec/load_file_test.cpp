#include <string>
#include <vector>

#include "codec/image.h"
#include "tests/codec/file_layer_hooks.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

class LoadFile : public bntest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    bntest::reset_hooks();
    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(bn::png::save_png_rgba8_file("three.png", rgba.data(), 3, 1));
    png_ = *host().file("three.png");
  }
  void TearDown() override {
    bntest::reset_hooks();
    HostTest::TearDown();
  }
  static void give_old_picture(bn::png::Image& image) {
    image.width = 2;
    image.height = 2;
    image.pixels.resize(16, 5);
  }
  static void expect_empty(const bn::png::Image& image) {
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_EQ(image.pixels.data(), nullptr);
    EXPECT_EQ(image.pixels.capacity(), 0u);
  }
  Bytes png_;
};

TEST_F(LoadFile, ReadsTheWholeFileWithTheCallsInOrder) {
  bntest::hooks().record = true;
  bn::png::Image image;
  ASSERT_TRUE(bn::png::load_file("three.png", image));
  EXPECT_EQ(bntest::hooks().calls,
            (std::vector<std::string>{"fopen rb", "fseek 0 2", "ftell", "fseek 0 0",
                                      "fread " + std::to_string(png_.size()), "fclose"}));
  bn::png::Image from_memory;
  ASSERT_TRUE(bn::png::load_memory(png_.data(), png_.size(), from_memory));
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 1u);
  EXPECT_EQ(Bytes(image.pixels.begin(), image.pixels.end()),
            Bytes(from_memory.pixels.begin(), from_memory.pixels.end()));
}

// Each failure of the file layer: false, an emptied Image, the file closed once it was opened,
// and every byte taken given back.
TEST_F(LoadFile, FileLayerFailuresLeaveTheImageEmpty) {
  host().put_file("empty.png", {});
  struct Case {
    const char* name;
    const char* path;
    void (*arrange)();
    std::vector<std::string> calls;
  };
  const std::string n = std::to_string(png_.size());
  const std::vector<Case> cases = {
      {"null path", nullptr, [] {}, {}},
      {"missing file", "nothing.png", [] {}, {"fopen rb"}},
      {"the host's lookup fails", "three.png",
       [] { bnhost::SimHost::instance().fail_call(bnhost::Service::Lookup, 1); }, {"fopen rb"}},
      {"empty file", "empty.png", [] {}, {"fopen rb", "fseek 0 2", "ftell", "fseek 0 0", "fclose"}},
      {"seek to the end fails", "three.png", [] { bntest::hooks().fail_fseek = 1; },
       {"fopen rb", "fseek 0 2", "fclose"}},
      {"negative size", "three.png", [] { bntest::hooks().ftell_negative = true; },
       {"fopen rb", "fseek 0 2", "ftell", "fclose"}},
      {"seek back fails", "three.png", [] { bntest::hooks().fail_fseek = 2; },
       {"fopen rb", "fseek 0 2", "ftell", "fseek 0 0", "fclose"}},
      {"short read", "three.png", [] { bntest::hooks().short_fread = true; },
       {"fopen rb", "fseek 0 2", "ftell", "fseek 0 0", "fread " + n, "fclose"}},
      {"failing close after a full read", "three.png", [] { bntest::hooks().fail_fclose = true; },
       {"fopen rb", "fseek 0 2", "ftell", "fseek 0 0", "fread " + n, "fclose"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bntest::reset_hooks();
    host().clear_failures();
    c.arrange();
    bntest::hooks().record = true;
    bn::png::Image image;
    give_old_picture(image);
    uint64_t live = host().stats().live_bytes;
    EXPECT_FALSE(bn::png::load_file(c.path, image));
    expect_empty(image);
    EXPECT_EQ(bntest::hooks().calls, c.calls);
    EXPECT_EQ(host().stats().live_bytes, live - 16);
  }
}

TEST_F(LoadFile, AFileTooLargeForTheBudgetIsRefusedNotHalted) {
  Bytes big(4 << 20, 0);
  host().put_file("big.png", big);
  host().set_budget(host().stats().live_bytes + (1 << 20));
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_file("big.png", image));
  expect_empty(image);
}

TEST_F(LoadFile, UndecodableContentIsFalse) {
  Bytes junk = png_;
  junk.resize(junk.size() - 12);  // no IEND
  host().put_file("cut.png", junk);
  bn::png::Image image;
  give_old_picture(image);
  EXPECT_FALSE(bn::png::load_file("cut.png", image));
  expect_empty(image);
}

}  // namespace
