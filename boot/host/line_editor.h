// Editing a console line as a shell does, one received byte at a time. The editor owns no
// device: it is fed bytes and writes its echo through a callback, so the same code runs on
// the machine (host/console_reader.cpp) and in the unit test.
//
// Keys: printable bytes and UTF-8 characters are inserted at the cursor (a character is never
// split); Backspace (BS, DEL) and Delete (ESC [ 3 ~, Ctrl-D inside the line) take one character;
// Left/Right (and Ctrl-B/F), Home/End (and Ctrl-A/E), Ctrl-Left/Right and Alt-B/F move;
// Ctrl-U kills to the start, Ctrl-K to the end, Ctrl-W the word before the cursor, Alt-D the
// word after it; Up/Down (and Ctrl-P/N) walk the history; Tab completes through the completer;
// Ctrl-L redraws; Enter (CR, LF or CR LF) ends the line; Ctrl-C drops it; Ctrl-D or Esc on an
// empty line ends the input, and Ctrl-D at the end of a line ends that line without a line
// feed (as a terminal's end-of-file key does). A byte that does not fit the buffer is refused
// with a bell. An escape sequence is read to its final byte; a byte that cannot belong to one
// ends it and counts as typed, so CR and LF always end the line.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace boot {

// The candidates for the word before the cursor, which the completer fills.
class Completion {
 public:
  static const size_t kTextBytes = 16 * 1024;
  static const int kMaxCandidates = 512;

  // Where the completed word starts in the line (set by the completer; the cursor ends it).
  size_t word_start = 0;
  // False when the text before the cursor is no word the completer knows how to complete:
  // the Tab is then inserted as a character.
  bool applies = false;

  // Adds one candidate (the whole word that would replace the one being completed); false
  // when there is no room left, which the editor shows.
  bool add(const char* text, size_t length);
  int count() const { return count_; }
  const char* text(int i) const { return text_ + offsets_[i]; }
  size_t length(int i) const { return lengths_[i]; }
  bool truncated() const { return truncated_; }
  void clear();
  // In byte order, each text once.
  void sort_unique();

 private:
  char text_[kTextBytes];
  uint32_t offsets_[kMaxCandidates];
  uint32_t lengths_[kMaxCandidates];
  int count_ = 0;
  size_t used_ = 0;
  bool truncated_ = false;
};

// Called on Tab with the line's bytes before the cursor.
using Completer = void (*)(void* context, const char* line, size_t cursor, Completion* out);

class LineEditor {
 public:
  using Write = void (*)(void* context, const char* bytes, size_t count);
  enum class Outcome { kEditing, kLine, kEnd, kInterrupted };

  // History: the lines of the session, oldest dropped first.
  static const size_t kHistoryBytes = 512 * 1024;
  static const int kHistoryLines = 1000;

  void set_output(Write write, void* context, const char* line_end);
  // With a completer, Tab completes (when the text before the cursor is a word); null makes
  // Tab a character like any other.
  void set_completer(Completer completer, void* context);

  // Starts a line in buffer (size bytes, the line at most size - 1 of them, NUL-terminated
  // whenever the outcome is not kEditing) and shows the prompt.
  void begin(char* buffer, size_t size, const char* prompt);
  Outcome feed(uint8_t byte);
  // True while an escape sequence has begun: the caller waits a short while for its next
  // byte and calls escape_timeout when none comes (Esc pressed alone).
  bool in_escape() const { return escape_ != Escape::kNone; }
  Outcome escape_timeout();

  // Adds a line to the history (an empty line, or one equal to the newest, is not added).
  void remember(const char* line, size_t length);
  int history_count() const { return history_count_; }

  size_t length() const { return length_; }
  size_t cursor() const { return cursor_; }

 private:
  enum class Escape { kNone, kStart, kCsi, kSs3 };
  static const size_t kMaxParameters = 16;

  Outcome key(uint8_t byte);
  Outcome control(uint8_t byte);
  Outcome csi(uint8_t final_byte);
  Outcome alt(uint8_t byte);
  Outcome finish(Outcome outcome, const char* echo);
  Outcome ctrl_d();

  void insert(const char* bytes, size_t count);
  void erase(size_t from, size_t to);
  void move_to(size_t position);
  void replace_line(const char* bytes, size_t count);
  void redraw_all();
  void complete();
  void list_candidates(const Completion& c);
  void history_step(int direction);
  void bell();

  void out(const char* bytes, size_t count);
  void out_text(const char* text);
  void out_left(size_t columns);
  size_t columns(size_t from, size_t to) const;
  size_t previous_char(size_t position) const;
  size_t next_char(size_t position) const;
  size_t word_left(size_t position) const;
  size_t word_right(size_t position) const;

  const char* history_line(int index, size_t* length) const;
  void drop_oldest();

  Write write_ = nullptr;
  void* write_context_ = nullptr;
  const char* line_end_ = "\r\n";
  Completer completer_ = nullptr;
  void* completer_context_ = nullptr;

  char* buffer_ = nullptr;
  size_t capacity_ = 0;  // bytes the line may hold, the terminator's byte not counted
  size_t length_ = 0;
  size_t cursor_ = 0;
  const char* prompt_ = "";
  bool refused_ = false;  // the bell rang for a byte that did not fit; once until the line shrinks

  uint8_t pending_[4];    // a UTF-8 character whose bytes are still arriving
  size_t pending_count_ = 0;
  size_t pending_need_ = 0;

  Escape escape_ = Escape::kNone;
  uint32_t parameters_[kMaxParameters];
  size_t parameter_count_ = 0;

  bool after_return_ = false;  // an LF right after a CR belongs to the same Enter

  char history_[kHistoryBytes];
  uint32_t history_start_[kHistoryLines];
  uint32_t history_length_[kHistoryLines];
  int history_count_ = 0;
  size_t history_used_ = 0;
  int browse_ = 0;            // the history line shown; history_count_ for the line being typed
  char draft_[kHistoryBytes];  // the line being typed, kept while the history is shown
  size_t draft_length_ = 0;

  Completion completion_;
};

}  // namespace boot
