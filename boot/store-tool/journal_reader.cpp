#include "boot/store-tool/journal_reader.h"

#include <map>

#include "boot/store-tool/messages.h"
#include "boot/store/layout.h"
#include "boot/store/name_rule.h"
#include "boot/store/record.h"

namespace boot {
namespace {

struct Replay {
  std::map<std::string, SessionFile> files;
  JournalReading* out;
};

std::string name_of(const Record& r) {
  return r.name != nullptr ? quoted(std::string(r.name, r.name_length)) : "a file";
}

// Applies one whole record, unless its name is one the store would never have taken.
void apply(const Record& r, Replay* replay) {
  const std::string name(r.name, r.name_length);
  if (name.find('\0') != std::string::npos || store_name_refusal(name.c_str()) != nullptr) {
    replay->out->problems.push_back("the journal names " + quoted(name) + ", which the store refuses: not written");
    replay->out->lost = true;
    return;
  }
  if (r.kind == RecordKind::Remove) replay->files.erase(name);
  else replay->files[name] = {name, r.data, r.data_length, r.time};
}

// The records of epoch in the half, in order, until the first that is not one of them.
void replay_half(ByteView half, uint64_t epoch, Replay* replay) {
  JournalReading* out = replay->out;
  for (uint64_t offset = 0;;) {
    Record r;
    const RecordStep step = read_record(half, offset, &r);
    const bool current = step != RecordStep::End && step != RecordStep::Damaged && r.epoch == epoch;
    if (step == RecordStep::Damaged) {
      out->problems.push_back("a damaged record in the journal: it and everything after it dropped");
      out->lost = true;
      return;
    }
    if (!current) return;  // the end, or what an older epoch left there
    switch (step) {
      case RecordStep::Found:
        apply(r, replay);
        break;
      case RecordStep::Unfinished:
        out->problems.push_back("the machine stopped while storing " + name_of(r) + ": that change was never made");
        return;
      case RecordStep::Cut:
        out->problems.push_back("the journal ends inside the record of " + name_of(r) + ": dropped");
        out->lost = true;
        return;
      case RecordStep::BodyDamaged:  // its whole body is there, the name with it
        out->problems.push_back("the record of " + name_of(r) + " does not check: dropped, the file is not written");
        out->lost = true;
        replay->files.erase(std::string(r.name, r.name_length));
        break;
      default:
        return;
    }
    offset += r.size;
  }
}

}  // namespace

JournalReading read_journal(ByteView view) {
  JournalReading out;
  JournalState state;
  if (!read_journal_header(view, &state)) return out;
  out.found = true;
  out.ended = (state.ended & kJournalEnded) != 0;
  out.status = static_cast<uint8_t>(state.ended);
  if (view.size < state.layout.size) {
    out.problems.push_back("the journal is cut short (" + std::to_string(view.size) + " of " +
                           std::to_string(state.layout.size) + " bytes): what lay past its end is lost");
    out.lost = true;
  }
  const uint64_t start = state.layout.first_half + (state.epoch & 1) * state.layout.half_size;
  ByteView half;
  if (start <= view.size) {
    half.data = view.data + start;
    half.size = view.size - start < state.layout.half_size ? view.size - start : state.layout.half_size;
  }
  Replay replay = {{}, &out};
  replay_half(half, state.epoch, &replay);
  for (auto& entry : replay.files) out.files.push_back(entry.second);
  return out;
}

}  // namespace boot
