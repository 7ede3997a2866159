// The body of the block decoder's fast loop, one copy a form (no include guard):
// inflate_block.cpp includes it inside each form's namespace, with BN_FORM_TARGET (the form's
// target attribute) defined and extra_bits(saved, e) (an entry's extra bits, from the buffer as
// it was before the entry was consumed) declared for that target.
//
// The loop's input and output are surely there for a whole step (at most two word refills of
// 7 bytes, kMostStepOutput bytes), so it checks neither. An entry's bits are consumed as soon as
// it is looked up, and the next entry is looked up before the refill: a word refill leaves all
// 64 bits of the buffer valid, though it counts only 56 of them, so the bits of the next lookup
// are there either way and the lookup need not wait for the refill. The count is lowered by
// whole entries, whose flags only disturb its bits above the sixth: the true count is count & 63.

#define BN_REFILL()                           \
  do {                                        \
    buf |= in.word() << (count & 63);         \
    in.skip(7 - ((count >> 3) & 7));          \
    count |= 56;                              \
  } while (0)
#define BN_CONSUME(entry) \
  do {                    \
    saved = buf;          \
    buf >>= (entry) & 63; \
    count -= (entry);     \
  } while (0)

// Runs while in is within last_in and ptr <= last_ptr, reading words from in (a DataWords or a
// TailWords); status kEndOfBlock or a failure when it stops for good, kPaused when it merely ran
// out of room for another step.
template <bool Pairs, typename Words>
BN_FORM_TARGET BN_INLINE Status fast_loop(Fast& f, Words& words, typename Words::Position last_in, uint8_t* last_ptr,
                                          const uint8_t* base, const uint32_t* lt, const uint32_t* dt) {
  const uint64_t lmask = (static_cast<uint64_t>(1) << kLiteralTableBits) - 1;
  const uint64_t dmask = (static_cast<uint64_t>(1) << kDistanceTableBits) - 1;
  uint64_t buf = f.buf;
  uint32_t count = f.count;
  Words in = words;
  uint8_t* ptr = f.ptr;
  uint64_t saved;
  Status status = Status::kPaused;
  BN_REFILL();
  uint32_t e = lt[buf & lmask];
  do {
    // Here count >= 56 and e is the entry for the buffer's low bits. Main-table literal
    // entries take at most 11 bits, so three of them leave 31 valid bits for the next lookup.
    BN_CONSUME(e);
    if (e & kLiteral) {
      put_literals<Pairs>(ptr, e);
      e = lt[buf & lmask];
      BN_CONSUME(e);
      if (e & kLiteral) {
        put_literals<Pairs>(ptr, e);
        e = lt[buf & lmask];
        BN_CONSUME(e);
        if (e & kLiteral) {
          put_literals<Pairs>(ptr, e);
          e = lt[buf & lmask];
          BN_REFILL();
          continue;
        }
      }
    }
    if (__builtin_expect((e & kExceptional) != 0, 0)) {
      if (e & kEndOfBlock) {
        status = Status::kEndOfBlock;
        break;
      }
      if (!(e & kLink)) {
        status = unusable_code(e);  // 286, 287 and codes that are not assigned
        break;
      }
      e = sub_entry(lt, buf, e);
      BN_CONSUME(e);
      if (e & kLiteral) {
        put_literals<Pairs>(ptr, e);
        e = lt[buf & lmask];
        BN_REFILL();
        continue;
      }
      if (e & kExceptional) {
        status = (e & kEndOfBlock) ? Status::kEndOfBlock : unusable_code(e);
        break;
      }
    }
    // A length (consumed with its extra bits, which saved still holds), then its distance: the
    // distance entry's 8 bits are there, and the buffer is refilled before the distance is
    // consumed, for the longest distance (28 bits) and the next lookup. Always: whether the
    // bits left would do follows the data and is often mispredicted, and the refill costs less.
    const uint32_t length = value(e) + extra_bits(saved, e);
    uint32_t d = dt[buf & dmask];
    BN_REFILL();
    if (__builtin_expect((d & kExceptional) != 0, 0)) {
      if (!(d & kLink)) {
        status = unusable_code(d);  // distance symbols 30, 31 and codes that are not assigned
        break;
      }
      BN_CONSUME(d);
      d = sub_entry(dt, buf, d);
      if (d & kExceptional) {
        status = unusable_code(d);
        break;
      }
    }
    BN_CONSUME(d);
    const uint32_t distance = value(d) + extra_bits(saved, d);
    e = lt[buf & lmask];
    BN_REFILL();
    if (__builtin_expect(distance > static_cast<uint64_t>(ptr - base), 0)) {
      status = Status::kTooFarBack;
      break;
    }
    copy_match(ptr, distance, length);
    ptr += length;
  } while (in.within(last_in) && ptr <= last_ptr);
  // Left between steps: the last refill's bits stay in the buffer. Left on a failure or the
  // end of the block: only the bits consumed matter.
  f.buf = buf;
  f.count = count & 63;
  words = in;
  f.ptr = ptr;
  return status;
}

#undef BN_REFILL
#undef BN_CONSUME
