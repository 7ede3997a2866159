#include "boot/host/line_editor.h"

#include <string.h>

namespace boot {
namespace {

const uint8_t kEscape = 0x1B, kReturn = '\r', kLineFeed = '\n', kTab = '\t', kDelete = 0x7F;
const uint8_t kCtrlA = 0x01, kCtrlB = 0x02, kCtrlC = 0x03, kCtrlD = 0x04, kCtrlE = 0x05, kCtrlF = 0x06,
              kBackspace = 0x08, kCtrlK = 0x0B, kCtrlL = 0x0C, kCtrlN = 0x0E, kCtrlP = 0x10, kCtrlU = 0x15,
              kCtrlW = 0x17;
// The byte ranges of an ECMA-48 control sequence: parameters, intermediates, the final byte.
const uint8_t kParameterFirst = 0x30, kParameterLast = 0x3F, kIntermediateFirst = 0x20, kIntermediateLast = 0x2F,
              kFinalFirst = 0x40, kFinalLast = 0x7E;
const uint32_t kParameterMax = 9999;
// The modifier parameter of a cursor key (CSI 1 ; m C): 3 Alt, 5 Ctrl.
const uint32_t kModifierAlt = 3, kModifierCtrl = 5;
const size_t kListSeparatorColumns = 2;

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }
// The bytes of a UTF-8 character after its lead byte; 0 for a byte that leads nothing.
size_t continuation_count(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 1;
  if (b >= 0xE0 && b <= 0xEF) return 2;
  if (b >= 0xF0 && b <= 0xF4) return 3;
  return 0;
}
bool is_word_byte(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b >= 0x80;
}
bool is_space(uint8_t b) { return b == ' ' || b == kTab; }

size_t format_number(size_t value, char* out) {
  char digits[24];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (size_t i = 0; i < n; i++) out[i] = digits[n - 1 - i];
  return n;
}

}  // namespace

void Completion::clear() {
  word_start = 0;
  applies = false;
  count_ = 0;
  used_ = 0;
  truncated_ = false;
}

bool Completion::add(const char* text, size_t length) {
  if (count_ == kMaxCandidates || length >= kTextBytes - used_) {
    truncated_ = true;
    return false;
  }
  memcpy(text_ + used_, text, length);
  text_[used_ + length] = '\0';
  offsets_[count_] = static_cast<uint32_t>(used_);
  lengths_[count_] = static_cast<uint32_t>(length);
  count_++;
  used_ += length + 1;
  return true;
}

void Completion::sort_unique() {
  for (int i = 1; i < count_; i++) {  // insertion sort: a few hundred names at most
    const uint32_t offset = offsets_[i], length = lengths_[i];
    int j = i;
    for (; j > 0 && strcmp(text_ + offsets_[j - 1], text_ + offset) > 0; j--) {
      offsets_[j] = offsets_[j - 1];
      lengths_[j] = lengths_[j - 1];
    }
    offsets_[j] = offset;
    lengths_[j] = length;
  }
  int kept = 0;
  for (int i = 0; i < count_; i++) {
    if (kept > 0 && strcmp(text_ + offsets_[kept - 1], text_ + offsets_[i]) == 0) continue;
    offsets_[kept] = offsets_[i];
    lengths_[kept] = lengths_[i];
    kept++;
  }
  count_ = kept;
}

void LineEditor::set_output(Write write, void* context, const char* line_end) {
  write_ = write;
  write_context_ = context;
  line_end_ = line_end;
}

void LineEditor::set_completer(Completer completer, void* context) {
  completer_ = completer;
  completer_context_ = context;
}

void LineEditor::begin(char* buffer, size_t size, const char* prompt) {
  buffer_ = buffer;
  capacity_ = size - 1;
  length_ = cursor_ = 0;
  buffer_[0] = '\0';
  prompt_ = prompt != nullptr ? prompt : "";
  refused_ = false;
  pending_count_ = pending_need_ = 0;
  escape_ = Escape::kNone;
  browse_ = history_count_;
  draft_length_ = 0;
  out_text(prompt_);
}

LineEditor::Outcome LineEditor::feed(uint8_t b) {
  const bool after_return = after_return_;
  after_return_ = false;
  switch (escape_) {
    case Escape::kNone:
      if (b == kLineFeed && after_return) return Outcome::kEditing;
      return key(b);
    case Escape::kStart:
      if (b == '[') {
        escape_ = Escape::kCsi;
        parameter_count_ = 0;
        return Outcome::kEditing;
      }
      if (b == 'O') {
        escape_ = Escape::kSs3;
        parameter_count_ = 0;
        return Outcome::kEditing;
      }
      escape_ = Escape::kNone;
      if (b >= 0x20 && b <= kDelete) return alt(b);
      return key(b);  // Esc then a control key: the Esc means nothing, the key counts
    case Escape::kCsi:
      if (b >= kParameterFirst && b <= kParameterLast) {
        if (b >= '0' && b <= '9') {
          if (parameter_count_ == 0) parameters_[parameter_count_++] = 0;
          uint32_t& p = parameters_[parameter_count_ - 1];
          p = p >= kParameterMax ? kParameterMax : p * 10 + (b - '0');
        } else if (b == ';' && parameter_count_ < kMaxParameters) {
          if (parameter_count_ == 0) parameters_[parameter_count_++] = 0;
          if (parameter_count_ < kMaxParameters) parameters_[parameter_count_++] = 0;
        }
        return Outcome::kEditing;
      }
      if (b >= kIntermediateFirst && b <= kIntermediateLast) return Outcome::kEditing;
      escape_ = Escape::kNone;
      if (b >= kFinalFirst && b <= kFinalLast) return csi(b);
      return key(b);  // no byte of a sequence: the sequence was broken, the byte is typed
    case Escape::kSs3:
      escape_ = Escape::kNone;
      if (b >= kFinalFirst && b <= kFinalLast) return csi(b);
      return key(b);
  }
  return Outcome::kEditing;
}

LineEditor::Outcome LineEditor::escape_timeout() {
  const bool alone = escape_ == Escape::kStart;
  escape_ = Escape::kNone;
  if (alone && length_ == 0 && pending_count_ == 0) return finish(Outcome::kEnd, line_end_);
  return Outcome::kEditing;
}

LineEditor::Outcome LineEditor::key(uint8_t b) {
  if (pending_need_ > 0) {
    if (is_continuation(b)) {
      pending_[pending_count_++] = b;
      if (pending_count_ == pending_need_ + 1) {
        pending_need_ = 0;
        insert(reinterpret_cast<const char*>(pending_), pending_count_);
        pending_count_ = 0;
      }
      return Outcome::kEditing;
    }
    // A character cut short: its bytes go in as they came.
    pending_need_ = 0;
    insert(reinterpret_cast<const char*>(pending_), pending_count_);
    pending_count_ = 0;
  }
  if (b == kReturn || b == kLineFeed) {
    after_return_ = b == kReturn;
    return finish(Outcome::kLine, line_end_);
  }
  if (b == kEscape) {
    escape_ = Escape::kStart;
    return Outcome::kEditing;
  }
  if (b < 0x20 || b == kDelete) return control(b);
  const size_t more = continuation_count(b);
  if (more > 0) {
    pending_[0] = b;
    pending_count_ = 1;
    pending_need_ = more;
    return Outcome::kEditing;
  }
  const char c = static_cast<char>(b);
  insert(&c, 1);
  return Outcome::kEditing;
}

LineEditor::Outcome LineEditor::control(uint8_t b) {
  switch (b) {
    case kCtrlA: move_to(0); break;
    case kCtrlB: move_to(previous_char(cursor_)); break;
    case kCtrlC:
      out_text("^C");
      length_ = cursor_ = 0;
      return finish(Outcome::kInterrupted, line_end_);
    case kCtrlD: return ctrl_d();
    case kCtrlE: move_to(length_); break;
    case kCtrlF: move_to(next_char(cursor_)); break;
    case kBackspace:
    case kDelete:
      if (cursor_ > 0) erase(previous_char(cursor_), cursor_);
      break;
    case kTab:
      if (completer_ != nullptr) {
        complete();
      } else {
        const char tab = '\t';
        insert(&tab, 1);
      }
      break;
    case kCtrlK: erase(cursor_, length_); break;
    case kCtrlL: redraw_all(); break;
    case kCtrlN: history_step(1); break;
    case kCtrlP: history_step(-1); break;
    case kCtrlU: erase(0, cursor_); break;
    case kCtrlW: {
      size_t p = cursor_;
      while (p > 0 && is_space(static_cast<uint8_t>(buffer_[p - 1]))) p--;
      while (p > 0 && !is_space(static_cast<uint8_t>(buffer_[p - 1]))) p--;
      erase(p, cursor_);
      break;
    }
    default: break;  // other control bytes mean nothing here
  }
  return Outcome::kEditing;
}

LineEditor::Outcome LineEditor::ctrl_d() {
  if (length_ == 0) return finish(Outcome::kEnd, line_end_);
  if (cursor_ < length_) {
    erase(cursor_, next_char(cursor_));
    return Outcome::kEditing;
  }
  return finish(Outcome::kLine, line_end_);
}

LineEditor::Outcome LineEditor::csi(uint8_t final_byte) {
  const uint32_t first = parameter_count_ > 0 ? parameters_[0] : 0;
  const uint32_t modifier = parameter_count_ > 1 ? parameters_[1] : 0;
  const bool by_word = modifier == kModifierCtrl || modifier == kModifierAlt;
  switch (final_byte) {
    case 'A': history_step(-1); break;
    case 'B': history_step(1); break;
    case 'C': move_to(by_word ? word_right(cursor_) : next_char(cursor_)); break;
    case 'D': move_to(by_word ? word_left(cursor_) : previous_char(cursor_)); break;
    case 'H': move_to(0); break;
    case 'F': move_to(length_); break;
    case '~':
      if (first == 1 || first == 7) move_to(0);
      else if (first == 4 || first == 8) move_to(length_);
      else if (first == 3 && cursor_ < length_) erase(cursor_, next_char(cursor_));
      break;
    default: break;  // function keys and the rest: read and dropped
  }
  return Outcome::kEditing;
}

LineEditor::Outcome LineEditor::alt(uint8_t b) {
  switch (b) {
    case 'b':
    case 'B': move_to(word_left(cursor_)); break;
    case 'f':
    case 'F': move_to(word_right(cursor_)); break;
    case 'd':
    case 'D': erase(cursor_, word_right(cursor_)); break;
    case kDelete: erase(word_left(cursor_), cursor_); break;
    default: break;  // Alt and another key: dropped
  }
  return Outcome::kEditing;
}

LineEditor::Outcome LineEditor::finish(Outcome outcome, const char* echo) {
  if (pending_count_ > 0) {
    pending_need_ = 0;
    insert(reinterpret_cast<const char*>(pending_), pending_count_);
    pending_count_ = 0;
  }
  escape_ = Escape::kNone;
  if (outcome != Outcome::kLine) length_ = cursor_ = 0;
  buffer_[length_] = '\0';
  out_text(echo);
  return outcome;
}

void LineEditor::insert(const char* bytes, size_t count) {
  if (count > capacity_ - length_) {
    if (!refused_) bell();
    refused_ = true;
    return;
  }
  memmove(buffer_ + cursor_ + count, buffer_ + cursor_, length_ - cursor_);
  memcpy(buffer_ + cursor_, bytes, count);
  length_ += count;
  cursor_ += count;
  out(bytes, count);
  if (cursor_ < length_) {
    out(buffer_ + cursor_, length_ - cursor_);
    out_left(columns(cursor_, length_));
  }
}

void LineEditor::erase(size_t from, size_t to) {
  if (from >= to) return;
  if (cursor_ > from) out_left(columns(from, cursor_));
  memmove(buffer_ + from, buffer_ + to, length_ - to);
  length_ -= to - from;
  cursor_ = from;
  refused_ = false;
  out(buffer_ + cursor_, length_ - cursor_);
  out_text("\x1b[K");
  out_left(columns(cursor_, length_));
}

void LineEditor::move_to(size_t position) {
  if (position < cursor_) out_left(columns(position, cursor_));
  else if (position > cursor_) out(buffer_ + cursor_, position - cursor_);  // reprinting moves right
  cursor_ = position;
}

void LineEditor::replace_line(const char* bytes, size_t count) {
  move_to(0);
  memmove(buffer_, bytes, count);
  length_ = cursor_ = count;
  refused_ = false;
  out(buffer_, length_);
  out_text("\x1b[K");
}

void LineEditor::redraw_all() {
  out_text("\x1b[H\x1b[2J");
  out_text(prompt_);
  out(buffer_, length_);
  out_left(columns(cursor_, length_));
}

void LineEditor::complete() {
  completion_.clear();
  completer_(completer_context_, buffer_, cursor_, &completion_);
  if (!completion_.applies || completion_.word_start > cursor_) {
    const char tab = '\t';
    insert(&tab, 1);
    return;
  }
  completion_.sort_unique();
  const int n = completion_.count();
  if (n == 0) {
    bell();
    return;
  }
  size_t common = completion_.length(0);
  for (int i = 1; i < n; i++) {
    size_t j = 0;
    while (j < common && j < completion_.length(i) && completion_.text(i)[j] == completion_.text(0)[j]) j++;
    common = j;
  }
  // Back to a character's start: candidates may differ inside a UTF-8 character.
  while (common > 0 && common < completion_.length(0) && is_continuation(static_cast<uint8_t>(completion_.text(0)[common])))
    common--;
  const size_t typed = cursor_ - completion_.word_start;
  if (common > typed) {
    insert(completion_.text(0) + typed, common - typed);
  } else if (n > 1) {
    list_candidates(completion_);
  }
}

void LineEditor::list_candidates(const Completion& c) {
  out_text(line_end_);
  for (int i = 0; i < c.count(); i++) {
    if (i > 0) out("  ", kListSeparatorColumns);
    out(c.text(i), c.length(i));
  }
  if (c.truncated()) out_text("  ...");
  out_text(line_end_);
  out_text(prompt_);
  out(buffer_, length_);
  out_left(columns(cursor_, length_));
}

void LineEditor::history_step(int direction) {
  const int next = browse_ + direction;
  if (next < 0 || next > history_count_) {
    bell();
    return;
  }
  if (browse_ == history_count_) {  // leaving the line being typed: keep it for the way back
    if (length_ > sizeof(draft_)) {
      bell();
      return;
    }
    memcpy(draft_, buffer_, length_);
    draft_length_ = length_;
  }
  size_t n = draft_length_;
  const char* line = next == history_count_ ? draft_ : history_line(next, &n);
  if (n > capacity_) {
    bell();
    return;
  }
  browse_ = next;
  replace_line(line, n);
}

void LineEditor::remember(const char* line, size_t length) {
  if (length == 0 || length > kHistoryBytes) return;
  if (history_count_ > 0) {
    size_t newest;
    const char* last = history_line(history_count_ - 1, &newest);
    if (newest == length && memcmp(last, line, length) == 0) return;
  }
  while (history_count_ == kHistoryLines || length > kHistoryBytes - history_used_) drop_oldest();
  memcpy(history_ + history_used_, line, length);
  history_start_[history_count_] = static_cast<uint32_t>(history_used_);
  history_length_[history_count_] = static_cast<uint32_t>(length);
  history_count_++;
  history_used_ += length;
}

const char* LineEditor::history_line(int index, size_t* length) const {
  *length = history_length_[index];
  return history_ + history_start_[index];
}

void LineEditor::drop_oldest() {
  const size_t gone = history_length_[0];
  memmove(history_, history_ + gone, history_used_ - gone);
  history_used_ -= gone;
  for (int i = 1; i < history_count_; i++) {
    history_start_[i - 1] = static_cast<uint32_t>(history_start_[i] - gone);
    history_length_[i - 1] = history_length_[i];
  }
  history_count_--;
}

void LineEditor::bell() { out_text("\a"); }

void LineEditor::out(const char* bytes, size_t count) {
  if (write_ != nullptr && count > 0) write_(write_context_, bytes, count);
}

void LineEditor::out_text(const char* text) { out(text, strlen(text)); }

void LineEditor::out_left(size_t n) {
  if (n == 0) return;
  if (n == 1) {
    out_text("\b");
    return;
  }
  char sequence[32] = "\x1b[";
  size_t length = 2 + format_number(n, sequence + 2);
  sequence[length++] = 'D';
  out(sequence, length);
}

size_t LineEditor::columns(size_t from, size_t to) const {
  size_t n = 0;
  for (size_t i = from; i < to; i++) n += is_continuation(static_cast<uint8_t>(buffer_[i])) ? 0 : 1;
  return n;
}

size_t LineEditor::previous_char(size_t p) const {
  if (p == 0) return 0;
  do p--;
  while (p > 0 && is_continuation(static_cast<uint8_t>(buffer_[p])));
  return p;
}

size_t LineEditor::next_char(size_t p) const {
  if (p >= length_) return length_;
  do p++;
  while (p < length_ && is_continuation(static_cast<uint8_t>(buffer_[p])));
  return p;
}

size_t LineEditor::word_left(size_t p) const {
  while (p > 0 && !is_word_byte(static_cast<uint8_t>(buffer_[p - 1]))) p--;
  while (p > 0 && is_word_byte(static_cast<uint8_t>(buffer_[p - 1]))) p--;
  return p;
}

size_t LineEditor::word_right(size_t p) const {
  while (p < length_ && !is_word_byte(static_cast<uint8_t>(buffer_[p]))) p++;
  while (p < length_ && is_word_byte(static_cast<uint8_t>(buffer_[p]))) p++;
  return p;
}

}  // namespace boot
