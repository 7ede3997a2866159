// The Lua console: the session of the boot machine. It shows the library's banner, runs
// index.lua when the store has one, then reads statements at the prompt and runs them, the
// values of an expression printed. With script=NAME on the command line it runs that file
// instead and ends with its outcome. A Lua error prints its message and the prompt comes back.
#include "boot/host/machine.h"
#include "boot/lua/store_names.h"
#include "boot/kernel/libc.h"
#include "boot/kernel/power.h"
#include "lua.hpp"
#include "runtime/bnfs.h"
#include "runtime/console.h"
#include "runtime/host.h"

extern "C" int luaopen_image(lua_State* L);

namespace boot {
namespace {

const char kPrompt[] = "> ";
const char kMorePrompt[] = ">> ";
const char kIndexFile[] = "index.lua";
const char kChunkName[] = "=stdin";
const size_t kLineSize = 512;
// What a statement cut short reports, at the end of its syntax error.
const char kIncompleteMark[] = "<eof>";

void write_text(const char* text) { bn_lua_write(text, strlen(text)); }

// The library's console streams as C's stdin, stdout and stderr, which Lua's io and print use.
bool open_standard_streams() {
  bn_stdin = bnfs_fopen("__bnfs_stdin", "r");
  bn_stdout = bnfs_fopen("__bnfs_stdout", "w");
  bn_stderr = bnfs_fopen("__bnfs_stderr", "w");
  return bn_stdin != nullptr && bn_stdout != nullptr && bn_stderr != nullptr;
}

// Message handler of every protected call: the error as text, with a traceback.
int traceback(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  if (message == nullptr) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
    message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  luaL_traceback(L, L, message, 1);
  return 1;
}

int call_protected(lua_State* L, int args, int results) {
  const int base = lua_gettop(L) - args;
  lua_pushcfunction(L, traceback);
  lua_insert(L, base);
  const int status = lua_pcall(L, args, results, base);
  lua_remove(L, base);
  return status;
}

// Prints the message of a failed status and drops it.
int report(lua_State* L, int status) {
  if (status != LUA_OK) {
    const char* message = lua_tostring(L, -1);
    write_text(message != nullptr ? message : "(error object is not a string)");
    write_text("\n");
    lua_pop(L, 1);
  }
  return status;
}

int run_file(lua_State* L, const char* name) {
  int status = luaL_loadfile(L, name);
  if (status == LUA_OK) status = call_protected(L, 0, 0);
  return report(L, status);
}

int help(lua_State*) {
  bn_lua_show_help();
  return 0;
}

bool is_exit(const char* line) {
  while (*line == ' ' || *line == '\t') line++;
  if (strncmp(line, "exit", 4) != 0) return false;
  for (line += 4; *line == ' ' || *line == '\t'; line++) {
  }
  return *line == '\0';
}

bool incomplete(lua_State* L, int status) {
  if (status != LUA_ERRSYNTAX) return false;
  size_t length;
  const char* message = lua_tolstring(L, -1, &length);
  const size_t mark = sizeof(kIncompleteMark) - 1;
  return length >= mark && strcmp(message + length - mark, kIncompleteMark) == 0;
}

// Compiles the statement that starts with the text on top of the stack, reading more lines
// while it is cut short. Leaves the compiled chunk or the error message in its place.
int compile_statement(lua_State* L) {
  for (;;) {
    size_t length;
    const char* text = lua_tolstring(L, -1, &length);
    const int status = luaL_loadbuffer(L, text, length, kChunkName);
    if (!incomplete(L, status)) {
      lua_remove(L, -2);
      return status;
    }
    char line[kLineSize];
    if (!bn_lua_readline(line, sizeof(line), kMorePrompt, 0)) {
      lua_remove(L, -2);
      return status;
    }
    lua_pop(L, 1);
    lua_pushliteral(L, "\n");
    lua_pushstring(L, line);
    lua_concat(L, 3);
  }
}

// A line as an expression first ("return LINE"), so its values are printed; as a statement
// otherwise.
int compile_line(lua_State* L, const char* line) {
  const char* as_expression = lua_pushfstring(L, "return %s", line);
  if (luaL_loadbuffer(L, as_expression, strlen(as_expression), kChunkName) == LUA_OK) {
    lua_remove(L, -2);
    return LUA_OK;
  }
  lua_pop(L, 2);
  lua_pushstring(L, line);
  return compile_statement(L);
}

void print_results(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 0) return;
  luaL_checkstack(L, LUA_MINSTACK, "too many results to print");
  lua_getglobal(L, "print");
  lua_insert(L, 1);
  if (lua_pcall(L, n, 0, 0) != LUA_OK) {
    lua_pushfstring(L, "error calling 'print' (%s)", lua_tostring(L, -1));
    lua_remove(L, -2);
    report(L, LUA_ERRRUN);
  }
}

// One turn of the prompt, itself run protected so that even a memory error in the console's
// own work only costs that turn. Returns false (as a boolean) at the end of input or on exit.
int console_turn(lua_State* L) {
  char line[kLineSize];
  if (!bn_lua_readline(line, sizeof(line), kPrompt, 0) || is_exit(line)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  if (line[0] != '\0') {
    int status = compile_line(L, line);
    if (status == LUA_OK) status = call_protected(L, 0, LUA_MULTRET);
    if (status == LUA_OK) print_results(L);
    else report(L, status);
  }
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  return 1;
}

void console(lua_State* L) {
  for (;;) {
    lua_settop(L, 0);
    lua_pushcfunction(L, console_turn);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
      report(L, LUA_ERRRUN);
      continue;
    }
    if (!lua_toboolean(L, -1)) return;
  }
}

int open_libraries(lua_State* L) {
  luaL_openlibs(L);
  check_store_names(L);
  luaL_requiref(L, "image", luaopen_image, 1);
  lua_register(L, "help", help);
  return 0;
}

}  // namespace

int boot_session() {
  if (!open_standard_streams()) {
    write_text("console: the standard streams could not be opened\n");
    return kStatusError;
  }
  lua_State* L = luaL_newstate();
  if (L == nullptr) {
    write_text("console: not enough memory for Lua\n");
    bn_lua_flush_output();
    return kStatusError;
  }
  lua_pushcfunction(L, open_libraries);
  int status = report(L, lua_pcall(L, 0, 0, 0));
  const char* script = host_options().get("script");
  if (status == LUA_OK && script != nullptr) {
    status = run_file(L, script);
  } else if (status == LUA_OK) {
    bn_lua_show_banner();
    HostFileInfo info;
    if (host_store().lookup(kIndexFile, &info)) run_file(L, kIndexFile);
    console(L);
  }
  lua_close(L);  // closes the files a session left open, so they reach the store
  bn_lua_flush_output();
  return status == LUA_OK ? kStatusOk : kStatusError;
}

}  // namespace boot
