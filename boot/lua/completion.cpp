#include "boot/lua/completion.h"

#include <string.h>

namespace boot {
namespace {

const char* const kKeywords[] = {"and",   "break", "do",     "else", "elseif", "end",   "false", "for",
                                 "function", "goto", "if",  "in",   "local",  "nil",   "not",   "or",
                                 "repeat", "return", "then", "true", "until",  "while", nullptr};
const int kMaxChain = 16;  // names before the completed one, `a.b.c.` ...

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_name(const char* s, size_t n) {
  if (n == 0 || (s[0] >= '0' && s[0] <= '9')) return false;
  for (size_t i = 0; i < n; i++) {
    if (!is_name_byte(s[i])) return false;
  }
  return true;
}

// What the text before the cursor asks for: a chain of names, then a prefix of the last one.
struct Request {
  const char* line;
  size_t chain_start[kMaxChain], chain_length[kMaxChain];
  int chain = 0;
  size_t prefix_start = 0, prefix_length = 0;
  Completion* out;
};

// True when the cursor stands inside a quoted string or a comment, where a Tab is text.
bool inside_text(const char* line, size_t cursor) {
  char quote = 0;
  for (size_t i = 0; i < cursor; i++) {
    const char c = line[i];
    if (quote != 0) {
      if (c == '\\') i++;
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '-' && i + 1 < cursor && line[i + 1] == '-') {
      return true;
    }
  }
  return quote != 0;
}

// False when the cursor does not end a name or a name chain (a number, a string, a space...).
bool parse(const char* line, size_t cursor, Request* r) {
  if (inside_text(line, cursor)) return false;
  size_t p = cursor;
  while (p > 0 && is_name_byte(line[p - 1])) p--;
  r->prefix_start = p;
  r->prefix_length = cursor - p;
  if (r->prefix_length > 0 && line[p] >= '0' && line[p] <= '9') return false;
  size_t starts[kMaxChain], lengths[kMaxChain];
  int n = 0;
  while (p > 0 && (line[p - 1] == '.' || line[p - 1] == ':')) {
    if (line[p - 1] == ':' && n > 0) return false;  // a method call is the last link only
    if (p >= 2 && line[p - 2] == '.') return false;  // `..` is concatenation
    const size_t end = p - 1;
    size_t q = end;
    while (q > 0 && is_name_byte(line[q - 1])) q--;
    if (q == end || n == kMaxChain || !is_name(line + q, end - q)) return false;
    starts[n] = q;
    lengths[n] = end - q;
    n++;
    p = q;
  }
  if (n == 0 && r->prefix_length == 0) return false;  // nothing typed: the Tab is indentation
  for (int i = 0; i < n; i++) {  // outermost first
    r->chain_start[i] = starts[n - 1 - i];
    r->chain_length[i] = lengths[n - 1 - i];
  }
  r->chain = n;
  return true;
}

void offer(Request* r, const char* name, size_t length) {
  if (length < r->prefix_length || memcmp(name, r->line + r->prefix_start, r->prefix_length) != 0) return;
  r->out->add(name, length);
}

// The string keys of the table at the top of the stack that are names.
void offer_fields(lua_State* L, Request* r) {
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    lua_pop(L, 1);
    if (lua_type(L, -1) == LUA_TSTRING) {
      size_t n;
      const char* key = lua_tolstring(L, -1, &n);
      if (is_name(key, n)) offer(r, key, n);
    }
  }
}

// The fields of the value at the top of the stack: its own when it is a table, then those of
// its metatable's __index table (strings' methods, a class's).
void offer_members(lua_State* L, Request* r) {
  if (lua_type(L, -1) == LUA_TTABLE) offer_fields(L, r);
  if (lua_getmetatable(L, -1)) {
    if (lua_getfield(L, -1, "__index") == LUA_TTABLE) offer_fields(L, r);
    lua_pop(L, 2);
  }
}

int collect(lua_State* L) {
  Request* r = static_cast<Request*>(lua_touserdata(L, 1));
  lua_pushglobaltable(L);
  for (int i = 0; i < r->chain; i++) {
    if (lua_type(L, -1) != LUA_TTABLE) return 0;  // raw reads only: no __index code runs
    lua_pushlstring(L, r->line + r->chain_start[i], r->chain_length[i]);
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  if (r->chain == 0) {
    offer_fields(L, r);
    for (int i = 0; kKeywords[i] != nullptr; i++) offer(r, kKeywords[i], strlen(kKeywords[i]));
  } else {
    offer_members(L, r);
  }
  return 0;
}

}  // namespace

void complete_lua(void* state, const char* line, size_t cursor, Completion* out) {
  lua_State* L = static_cast<lua_State*>(state);
  Request r;
  r.line = line;
  r.out = out;
  if (!parse(line, cursor, &r)) return;
  out->applies = true;
  out->word_start = r.prefix_start;
  const int top = lua_gettop(L);
  if (!lua_checkstack(L, LUA_MINSTACK)) return;
  lua_pushcfunction(L, collect);
  lua_pushlightuserdata(L, &r);
  lua_pcall(L, 1, 0, 0);
  lua_settop(L, top);
}

}  // namespace boot
