// The console's line editor fed key bytes as a terminal sends them: the line each key sequence
// gives, how the read ends, and the echo the terminal is sent.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boot/host/line_editor.h"

namespace {

using Check = void (*)(const std::string&, bool);
using Outcome = boot::LineEditor::Outcome;

struct Typed {
  std::vector<std::string> lines;  // every read, as the buffer held it at its end
  std::vector<Outcome> ends;
  std::string echo;
};

void capture(void* context, const char* bytes, size_t count) { static_cast<std::string*>(context)->append(bytes, count); }

// Types keys into a fresh editor (one per test: the history is the editor's), reading lines
// until the keys run out; a sequence left open at the end counts as Esc alone. Lines read are
// remembered, as the console's are.
Typed type(boot::LineEditor& editor, const std::string& keys, size_t size = 4096, const char* prompt = "") {
  Typed t;
  std::vector<char> buffer(size);
  editor.set_output(capture, &t.echo, "\r\n");
  editor.begin(buffer.data(), size, prompt);
  for (size_t i = 0; i <= keys.size(); i++) {
    Outcome o;
    if (i < keys.size()) o = editor.feed(static_cast<uint8_t>(keys[i]));
    else if (editor.in_escape()) o = editor.escape_timeout();
    else break;
    if (o == Outcome::kEditing) continue;
    t.lines.emplace_back(buffer.data());
    t.ends.push_back(o);
    if (o == Outcome::kLine) editor.remember(buffer.data(), std::strlen(buffer.data()));
    if (i < keys.size()) editor.begin(buffer.data(), size, prompt);
  }
  return t;
}

std::unique_ptr<boot::LineEditor> fresh() { return std::make_unique<boot::LineEditor>(); }

std::string show(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "[" + l + "]";
  return s;
}

const char kUp[] = "\x1b[A", kDown[] = "\x1b[B", kRight[] = "\x1b[C", kLeft[] = "\x1b[D";

void test_keys(Check check) {
  const std::string left(kLeft), right(kRight), up(kUp), down(kDown);
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"Enter: CR, LF, CR LF each end one line", "a\rb\nc\r\nd\r", {"a", "b", "c", "d"}},
      {"Left then typing inserts before the cursor", "print(12)" + left + left + "3\r", {"print(132)"}},
      {"Right moves back over the line", "ac" + left + left + right + "b\r", {"abc"}},
      {"Home and End (CSI H/F, SS3 H/F, CSI 1~/4~, 7~/8~)",
       "c\x1b[Hb\x1bOHa\x1b[Fd\x1bOFe\x1b[1~_\x1b[4~f\x1b[7~-\x1b[8~g\r", {"-_abcdefg"}},
      {"Ctrl-A and Ctrl-E", "bc\x01" "a\x05" "d\r", {"abcd"}},
      {"Ctrl-B and Ctrl-F", "ac\x02" "b\x06" "d\r", {"abcd"}},
      {"Delete takes the character under the cursor", "abc" + left + left + "\x1b[3~\r", {"ac"}},
      {"Delete at the end does nothing", "abc\x1b[3~\r", {"abc"}},
      {"Backspace (DEL and BS)", "abx\x7f" "c\x08" "d\r", {"abd"}},
      {"Backspace at the start does nothing", "\x7f" "a\r", {"a"}},
      {"Ctrl-U kills to the start", "junk\x15" "ok\r", {"ok"}},
      {"Ctrl-U in the line keeps what follows", "abcd" + left + left + "\x15\r", {"cd"}},
      {"Ctrl-K kills to the end", "abcd" + left + left + "\x0b\r", {"ab"}},
      {"Ctrl-W kills the word before the cursor", "foo bar  baz \x17qux\r", {"foo bar  qux"}},
      {"Ctrl-Left/Right and Alt-B/F move by words", "one two\x1b[1;5Dx\x1b" "b_\x1b[1;5C\x1b" "f!\r", {"one _xtwo!"}},
      {"Alt-D and Alt-Backspace kill words", "alpha beta gamma\x1b" "b\x1b" "b\x1b" "d\x1b\x7f\r", {" gamma"}},
      {"UTF-8: Backspace takes the whole character", "a\xc3\xa9\x7f\r", {"a"}},
      {"UTF-8: Left steps over the whole character", "\xc3\xa9" + left + "x\r", {"x\xc3\xa9"}},
      {"UTF-8: Delete takes the whole character", "\xe2\x82\xac!" + left + left + "\x1b[3~\r", {"!"}},
      {"UTF-8: four-byte characters and words", "\xf0\x9f\x99\x82 ok" + left + left + left + "\x7f\r", {" ok"}},
      {"a character cut short goes in as it came", "\xc3" "a\r", {"\xc3" "a"}},
      {"a broken sequence: Enter still ends the line, the next line keeps its first letter",
       "x\x1b[12\ry\r", {"x", "y"}},
      {"an unknown sequence is read to its final byte and dropped", "a\x1b[15~\x1b[200~b\x1b[?1;2c\r", {"ab"}},
      {"Alt and a key: dropped", "\x1bxab\r", {"ab"}},
      {"Esc then a control key: the key counts", "ab\x1b\r", {"ab"}},
      {"Tab without a completer is a character", "a\tb\r", {"a\tb"}},
      {"other control bytes are dropped", "a\x07\x1a" "b\r", {"ab"}},
      {"Ctrl-D in the line deletes under the cursor", "abc" + left + "\x04\r", {"ab"}},
      {"Ctrl-D at the end of a line ends it", "abc\x04" "d\r", {"abc", "d"}},
      {"Up recalls the previous line, twice the one before", "one\rtwo\r" + up + up + "\r", {"one", "two", "one"}},
      {"Down comes back to the line being typed", "one\rdr" + up + down + "aft\r", {"one", "draft"}},
      {"Ctrl-P and Ctrl-N walk the history too", "one\rtwo\r\x10\x10\x0e\r", {"one", "two", "two"}},
      {"a recalled line can be edited", "print(1)\r" + up + left + "0\r", {"print(1)", "print(10)"}},
      {"an empty line and a repeated line are not remembered", "a\r\ra\r" + up + up + "\r", {"a", "", "a", "a"}},
  };
  for (const auto& c : cases) {
    auto editor = fresh();
    const Typed t = type(*editor, c.keys);
    const bool ok = t.lines == c.lines;
    check("line editor: " + std::string(c.name) + (ok ? "" : " (got " + show(t.lines) + ")"), ok);
  }
}

void test_ends(Check check) {
  struct Case {
    const char* name;
    std::string keys;
    Outcome end;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"Ctrl-C drops the line", "print(1)\x03", Outcome::kInterrupted, ""},
      {"Ctrl-D on an empty line ends the input", "\x04", Outcome::kEnd, ""},
      {"Esc alone on an empty line ends the input", "\x1b", Outcome::kEnd, ""},
      {"Esc alone on a line with text does not", "ab\x1b", Outcome::kEditing, ""},
      {"Ctrl-D on a line emptied again ends the input", "ab\x7f\x7f\x04", Outcome::kEnd, ""},
  };
  for (const auto& c : cases) {
    auto editor = fresh();
    const Typed t = type(*editor, c.keys);
    const bool ok = c.end == Outcome::kEditing ? t.ends.empty() : (t.ends.size() == 1 && t.ends[0] == c.end && t.lines[0] == c.line);
    check("line editor: " + std::string(c.name), ok);
  }
  auto editor = fresh();
  const Typed t = type(*editor, "a\x03");
  check("line editor: Ctrl-C shows ^C and a new line", t.echo == "a^C\r\n");
}

void test_echo(Check check) {
  struct Case {
    const char* name;
    std::string keys;
    std::string echo;
  };
  const std::vector<Case> cases = {
      {"the prompt, typing, Enter, the next prompt", "ab\r", "> ab\r\n> "},
      {"inserting redraws the rest of the line and steps back", "ab" + std::string(kLeft) + "c", "> ab\bcb\b"},
      {"Backspace at the end", "ab\x7f", "> ab\b\x1b[K"},
      {"Backspace inside the line", "abc\x1b[D\x1b[D\x7f", "> abc\b\b\bbc\x1b[K\x1b[2D"},
      {"a UTF-8 character is echoed whole, Left counts it as one column", "\xc3\xa9\x1b[D", "> \xc3\xa9\b"},
      {"Home steps back by columns, End reprints", "\xc3\xa9z\x01\x05", "> \xc3\xa9z\x1b[2D\xc3\xa9z"},
      {"Ctrl-L clears the screen and redraws", "ab\x0c", "> ab\x1b[H\x1b[2J> ab"},
  };
  for (const auto& c : cases) {
    auto editor = fresh();
    const Typed t = type(*editor, c.keys, 4096, "> ");
    check("line editor echo: " + std::string(c.name), t.echo == c.echo);
  }
  auto editor = fresh();
  const Typed t = type(*editor, "one\r\x1b[A", 4096, "> ");
  check("line editor echo: a history line replaces the shown one", t.echo == "> one\r\n> one\x1b[K");
}

void test_limits(Check check) {
  {
    auto editor = fresh();
    const Typed t = type(*editor, "abcdef\x7fxy\r", 5);
    size_t bells = 0;
    for (char c : t.echo) bells += c == '\a';
    check("line editor: a byte beyond the buffer is refused with one bell, the line kept whole to there",
          t.lines == std::vector<std::string>{"abcx"} && bells == 2);
  }
  {
    auto editor = fresh();
    const Typed t = type(*editor, "ab\xc3\xa9\r", 4);
    check("line editor: a character that does not fit whole is refused whole", t.lines == std::vector<std::string>{"ab"});
  }
  {
    auto editor = fresh();
    std::string big(100000, 'x');
    for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
    const Typed t = type(*editor, big + "\r", 256 * 1024);
    check("line editor: a 100 KB line is taken whole", t.lines.size() == 1 && t.lines[0] == big);
  }
  {
    auto editor = fresh();
    std::string keys;
    for (int i = 0; i < boot::LineEditor::kHistoryLines + 5; i++) keys += "line" + std::to_string(i) + "\r";
    std::string ups;
    for (int i = 0; i < boot::LineEditor::kHistoryLines; i++) ups += kUp;
    const Typed t = type(*editor, keys + ups + "\r" + kUp + "\r");
    check("line editor: the history keeps the newest lines, the oldest go first",
          editor->history_count() == boot::LineEditor::kHistoryLines && t.lines.size() == boot::LineEditor::kHistoryLines + 7 &&
              t.lines[t.lines.size() - 2] == "line5" && t.lines.back() == "line5");
  }
}

// Candidates from a fixed list of names: the word before the cursor is the letters, digits,
// dots and underscores there; none of them makes the Tab a character.
void complete_names(void*, const char* line, size_t cursor, boot::Completion* out) {
  static const char* const kNames[] = {"image", "imagery", "image.info", "image.load", "image.list", "string.format",
                                       "string.find", "caf\xc3\xa9", "caf\xc3\xa8", nullptr};
  size_t start = cursor;
  while (start > 0 && (std::isalnum(static_cast<unsigned char>(line[start - 1])) || line[start - 1] == '.' ||
                       static_cast<unsigned char>(line[start - 1]) >= 0x80))
    start--;
  if (start == cursor) return;
  out->applies = true;
  out->word_start = start;
  for (int i = 0; kNames[i] != nullptr; i++) {
    if (std::strncmp(kNames[i], line + start, cursor - start) != 0) continue;
    out->add(kNames[i], std::strlen(kNames[i]));
    out->add(kNames[i], std::strlen(kNames[i]));  // a name offered twice is listed once
  }
}

void test_completion(Check check) {
  struct Case {
    const char* name;
    std::string keys;
    std::string line;
    std::string echo_part;  // must be in the echo
  };
  const std::vector<Case> cases = {
      {"one candidate: completed", "string.fo\t\r", "string.format", "string.format"},
      {"the candidates' common part is filled in", "ima\t\r", "image", ""},
      {"nothing more in common: the candidates are listed, the line redrawn", "image.l\t\r", "image.l",
       "\r\nimage.list  image.load\r\n> image.l"},
      {"no candidate: a bell", "zz\t\r", "zz", "\a"},
      {"no word before the cursor: the Tab is a character", "x = 1 \t\r", "x = 1 \t", ""},
      {"completing inside the line keeps what follows", "(string.fi)\x1b[D\t\r", "(string.find)", ""},
      {"candidates differing inside a UTF-8 character: the common part stops before it", "ca\t\r", "caf", ""},
  };
  for (const auto& c : cases) {
    auto editor = fresh();
    editor->set_completer(complete_names, nullptr);
    const Typed t = type(*editor, c.keys, 4096, "> ");
    const bool ok = t.lines.size() == 1 && t.lines[0] == c.line && t.echo.find(c.echo_part) != std::string::npos;
    check("line editor completion: " + std::string(c.name) + (ok ? "" : " (got " + show(t.lines) + ")"), ok);
  }
}

}  // namespace

void test_line_editor(Check check) {
  test_keys(check);
  test_ends(check);
  test_echo(check);
  test_limits(check);
  test_completion(check);
}
