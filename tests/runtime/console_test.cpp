// The console line buffer: bytes in, whole lines out to the simulated host's console.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/console.h"
#include "tests/support/test_support.h"

namespace {

using bnhost::Service;
using Lines = std::vector<std::string>;

// Feeds bytes to the console line buffer through the bn_lua_ calls and checks both ends of it: the
// lines the simulated host has recorded and the bytes still held in gLuaOutputLine. Text moves
// from the buffer to the host on a line feed, when a line is full, on a flush, or before a line is
// read. The buffer is a global that outlives a test, so its length is zeroed before and after
// every test. Loops over case tables must zero it themselves between cases.
class ConsoleTest : public bntest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gLuaOutputLineLength = 0;
  }
  void TearDown() override {
    gLuaOutputLineLength = 0;
    HostTest::TearDown();
  }
  static void write(const std::string& s) { bn_lua_write(s.data(), s.size()); }
  // Takes the held bytes by count, not up to a terminator, so the length must not exceed the
  // buffer when this is called.
  static std::string pending() {
    return std::string(gLuaOutputLine, static_cast<size_t>(gLuaOutputLineLength));
  }
  const Lines& lines() { return host().console_lines(); }
};

TEST_F(ConsoleTest, BytesBecomeLines) {
  struct Case {
    const char* label;
    std::string input;
    Lines lines;
    std::string pending;
  };
  // A line holds at most 511 bytes. A full one goes out when the next ordinary byte arrives, not
  // at the 511th: 511 bytes and a line feed give one line with no empty line after it, and 1000
  // bytes give one line with 489 held.
  const std::string a511(511, 'a');
  const Case cases[] = {
      {"backspace removes the held byte", "ab\bc\n", {"ac"}, ""},
      {"carriage return is dropped", "x\r\ny", {"x"}, "y"},
      {"backspace with nothing held", "\b\b", {}, ""},
      {"backspace cannot reach an emitted line", "ab\n\bc", {"ab"}, "c"},
      {"empty line", "\n", {""}, ""},
      {"1000 bytes without a line feed", std::string(1000, 'a'), {a511}, std::string(489, 'a')},
      {"511 bytes and a line feed", a511 + "\n", {a511}, ""},
      {"512 bytes", a511 + "b", {a511}, "b"},
      {"long line in pieces", a511 + a511 + "z\n", {a511, a511, "z"}, ""},
      {"bytes other than the three are kept", std::string("\t\x01\xff\x7f", 4), {}, std::string("\t\x01\xff\x7f", 4)},
  };
  for (const Case& c : cases) {
    host().clear_console();
    gLuaOutputLineLength = 0;
    write(c.input);
    EXPECT_EQ(lines(), c.lines) << c.label;
    EXPECT_EQ(pending(), c.pending) << c.label;
  }
}

TEST_F(ConsoleTest, PendingTextJoinsAcrossCallsAndFlushes) {
  // The "y" left after the line feed stays held, so "z" from the next call joins it and the flush
  // emits "yz".
  write("x\r\ny");
  EXPECT_EQ(lines(), Lines({"x"}));
  write("z");
  bn_lua_flush_output();
  EXPECT_EQ(lines(), Lines({"x", "yz"}));
  bn_lua_flush_output();
  EXPECT_EQ(lines(), Lines({"x", "yz"})) << "a second flush emits nothing";
  bn_lua_writeline();
  EXPECT_EQ(lines(), Lines({"x", "yz", ""})) << "writeline emits even an empty line";
  // A null pointer with a size and a valid pointer with size zero both leave the buffer as it was.
  bn_lua_write(nullptr, 5);
  bn_lua_write("q", 0);
  EXPECT_EQ(pending(), "");
}

TEST_F(ConsoleTest, WithoutTheWriteSlotLinesAreDropped) {
  host().set_slot_enabled(Service::WriteLine, false);
  // "lost" ends in a line feed and goes out while the slot is off; "held" waits for the flush.
  // Neither is replayed once the slot is back.
  write("lost\nheld");
  bn_lua_flush_output();
  EXPECT_EQ(pending(), "") << "the pending line is cleared all the same";
  host().set_slot_enabled(Service::WriteLine, true);
  write("seen\n");
  EXPECT_EQ(lines(), Lines({"seen"}));
}

TEST_F(ConsoleTest, ErrorMessages) {
  struct Case {
    const char* label;
    const char* format;
    const char* text;
    std::string pending;
  };
  const std::string t400(400, 't');
  // A null format passes the text through unchanged. The result is cut to 319 bytes and goes
  // through the same line buffer, so a line feed inside it emits a line.
  const Case cases[] = {
      {"null format", nullptr, "boom", "boom"},
      {"400 characters are cut to 319", nullptr, t400.c_str(), std::string(319, 't')},
      {"null text", "error: %s", nullptr, "error: "},
      {"empty result writes nothing", nullptr, nullptr, ""},
      {"%% is one percent sign", "100%% %s", "sure", "100% sure"},
      {"every %s is the one text", "%s and %s", "it", "it and it"},
      // A format from outside must not make the writer read arguments that were never passed.
      {"other conversions stand as written", "%d %x %n %p %5s %ls %", "t", "%d %x %n %p %5s %ls %"},
      {"a line feed in the message", "%s\nnext", "first", "next"},
  };
  for (const Case& c : cases) {
    gLuaOutputLineLength = 0;
    bn_lua_write_errorf(c.format, c.text);
    EXPECT_EQ(pending(), c.pending) << c.label;
  }
  // The recorded lines are not cleared inside the loop, so this one check covers every case: only
  // the message with its own line feed emitted anything.
  EXPECT_EQ(lines(), Lines({"first"})) << "no line feed is added of its own";
}

TEST_F(ConsoleTest, LongFormatIsCutTo319Bytes) {
  // No conversion here, so the limit applies to the format's literal text as well as to inserted
  // text.
  std::string format(500, 'f');
  bn_lua_write_errorf(format.c_str(), "x");
  EXPECT_EQ(pending(), std::string(319, 'f'));
}

TEST_F(ConsoleTest, BannerAndHelpReachTheHostAsLines) {
  bn_lua_show_banner();
  EXPECT_EQ(lines(), Lines({
                         "BrennicLua Desktop For BrennicBoot",
                         "type Lua code at the BrennicBoot prompt and press Enter",
                         "type exit or press Esc on an empty prompt to leave",
                         "autoruns index.lua if it is present",
                         "use dofile(\"name.lua\") to run files from disk",
                         "",
                     }));
  host().clear_console();
  bn_lua_show_help();
  EXPECT_EQ(lines(), Lines({"Embedded Version:: BrennicLua 0.2", ""}));
  EXPECT_EQ(pending(), "");
}

TEST_F(ConsoleTest, ReadlineShowsThePendingPromptFirst) {
  host().push_input_line("print(1)");
  // The prompt has no line feed and would stay held; the read flushes it before asking the host
  // for input.
  write("> ");
  char buffer[64] = {};
  EXPECT_TRUE(bn_lua_readline(buffer, sizeof(buffer), "lua", 1));
  EXPECT_EQ(lines(), Lines({"> "}));
  EXPECT_STREQ(buffer, "print(1)");
  EXPECT_EQ(host().prompts(), Lines({"lua"}));
  EXPECT_FALSE(bn_lua_readline(buffer, sizeof(buffer), "", 0)) << "the host has no more lines";
}

TEST_F(ConsoleTest, ReadlineRefusals) {
  host().push_input_line("line");
  char buffer[8];
  write("p");
  // Bad buffer arguments are refused before the flush, a disabled slot only after it: "p" survives
  // these two calls but is emitted by the third. The queued input is not consumed by any refusal,
  // so the last call still gets "line".
  EXPECT_FALSE(bn_lua_readline(nullptr, 8, "", 0));
  EXPECT_FALSE(bn_lua_readline(buffer, 0, "", 0));
  EXPECT_EQ(pending(), "p") << "a refused call does not flush";
  host().set_slot_enabled(Service::ReadLine, false);
  EXPECT_FALSE(bn_lua_readline(buffer, sizeof(buffer), "", 0));
  EXPECT_EQ(lines(), Lines({"p"}));
  EXPECT_TRUE(host().prompts().empty());
  host().set_slot_enabled(Service::ReadLine, true);
  EXPECT_TRUE(bn_lua_readline(buffer, sizeof(buffer), "", 0));
  EXPECT_STREQ(buffer, "line");
}

TEST_F(ConsoleTest, CorruptLengthNeverOverrunsTheLine) {
  // Filled to the end, the buffer has no terminator that could stop a copy early; only the cap on
  // the length keeps the line at 511 bytes.
  std::memset(gLuaOutputLine, 'k', sizeof(gLuaOutputLine));
  gLuaOutputLineLength = 100000;  // an exported global: another writer may have spoilt it
  bn_lua_flush_output();
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0].size(), 511u);
  EXPECT_EQ(gLuaOutputLineLength, 0u);
}

}  // namespace
