// The Lua console: the session of the boot machine. It shows the library's banner, runs
// index.lua when the store has one, then reads statements at the prompt and runs them, the
// values of an expression printed. With script=NAME on the command line it runs that file
// instead, with the arguments boot/run handed over as `arg` and `...`, and ends with its
// outcome. A Lua error prints its message and the prompt comes back. Ctrl-C stops the running
// chunk as the stand-alone interpreter's SIGINT does: a hook set from the interrupt raises
// "interrupted!" at the chunk's next instruction.
#include <string.h>

#include "boot/host/console_input.h"
#include "boot/host/console_reader.h"
#include "boot/host/machine.h"
#include "boot/lua/store_names.h"
#include "boot/lua/completion.h"
#include "boot/lua/exit.h"
#include "boot/lua/help.h"
#include "boot/kernel/power.h"
#include "lua.hpp"
#include "runtime/bnfs.h"
#include "runtime/console.h"
#include "runtime/host.h"

extern "C" int luaopen_image(lua_State* L);
extern "C" int luaopen_screen(lua_State* L);

namespace boot {
namespace {

const char kPrompt[] = "> ";
const char kMorePrompt[] = ">> ";
const char kIndexFile[] = "index.lua";
const char kChunkName[] = "=stdin";
// The longest line the prompt takes; the editor refuses bytes beyond it with a bell. Static:
// the kernel's stack is no place for it.
const size_t kLineSize = 256 * 1024;
// What a statement cut short reports, at the end of its syntax error.
const char kIncompleteMark[] = "<eof>";
// Words that are a whole line at the prompt, as a shell's commands are.
const char* const kExitWords[] = {"exit", "quit", nullptr};
const char* const kHelpWords[] = {"help", nullptr};
// compile_statement's answer when Ctrl-C dropped the statement being typed.
const int kDropped = -1;

char gLine[kLineSize];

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

// The hook Ctrl-C sets: it removes itself and raises the error where the chunk is.
void stop_chunk(lua_State* L, lua_Debug*) {
  lua_sethook(L, nullptr, 0, 0);
  luaL_error(L, "interrupted!");
}

// From the console's interrupt: lua_sethook may be called asynchronously.
void on_break(void* state) {
  lua_sethook(static_cast<lua_State*>(state), stop_chunk, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE | LUA_MASKCOUNT, 1);
}

// Runs the function below args on the stack; Ctrl-C interrupts it meanwhile.
int call_protected(lua_State* L, int args, int results) {
  const int base = lua_gettop(L) - args;
  lua_pushcfunction(L, traceback);
  lua_insert(L, base);
  console_break_arm(on_break, L);
  const int status = lua_pcall(L, args, results, base);
  console_break_disarm();
  // A Ctrl-C that came as the chunk ended must not stop the next one.
  if (lua_gethook(L) == stop_chunk) lua_sethook(L, nullptr, 0, 0);
  lua_remove(L, base);
  return status;
}

// A line at the prompt: Tab completes Lua names and the line joins the history.
bool read_prompt_line(lua_State* L, const char* prompt) {
  set_console_completer(complete_lua, L);
  const bool got = bn_lua_readline(gLine, sizeof(gLine), prompt, 0);
  set_console_completer(nullptr, nullptr);
  return got;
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

// The script's arguments, each ended by a NUL: pushed (for the chunk's ...) and put in the
// global arg as the stand-alone interpreter does (arg[0] the script, then the arguments).
int push_arguments(lua_State* L, const char* script) {
  const ByteView& bytes = host_arguments();
  lua_createtable(L, 0, 1);
  lua_pushstring(L, script);
  lua_rawseti(L, -2, 0);
  int n = 0;
  for (uint64_t at = 0; at < bytes.size;) {
    const uint8_t* start = bytes.at(at, 1);
    const void* end = memchr(start, '\0', static_cast<size_t>(bytes.size - at));
    const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(end) - start)
                                         : static_cast<size_t>(bytes.size - at);
    lua_pushlstring(L, reinterpret_cast<const char*>(start), length);
    lua_rawseti(L, -2, ++n);
    at += length + 1;
  }
  lua_setglobal(L, "arg");
  luaL_checkstack(L, n, "too many arguments to script");
  lua_getglobal(L, "arg");
  for (int i = 1; i <= n; i++) lua_rawgeti(L, -i, i);
  lua_remove(L, -n - 1);
  return n;
}

int run_script(lua_State* L, const char* name) {
  int status = luaL_loadfile(L, name);
  if (status == LUA_OK) {
    const int chunk = lua_gettop(L);
    lua_pushstring(L, name);
    lua_pushcclosure(L, [](lua_State* S) { return push_arguments(S, lua_tostring(S, lua_upvalueindex(1))); }, 1);
    status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status == LUA_OK) status = call_protected(L, lua_gettop(L) - chunk, 0);
  }
  return report(L, status);
}

int help(lua_State*) {
  show_help();
  return 0;
}

// A line that is only one of words (spaces around it allowed).
bool is_word(const char* line, const char* const* words) {
  while (*line == ' ' || *line == '\t') line++;
  for (int i = 0; words[i] != nullptr; i++) {
    const size_t n = strlen(words[i]);
    if (strncmp(line, words[i], n) != 0) continue;
    const char* rest = line + n;
    while (*rest == ' ' || *rest == '\t') rest++;
    if (*rest == '\0') return true;
  }
  return false;
}

bool incomplete(lua_State* L, int status) {
  if (status != LUA_ERRSYNTAX) return false;
  size_t length;
  const char* message = lua_tolstring(L, -1, &length);
  const size_t mark = sizeof(kIncompleteMark) - 1;
  return length >= mark && strcmp(message + length - mark, kIncompleteMark) == 0;
}

// Compiles the statement that starts with the text on top of the stack, reading more lines
// while it is cut short. Leaves the compiled chunk or the error message in its place; Ctrl-C
// drops the statement (kDropped, nothing left).
int compile_statement(lua_State* L) {
  for (;;) {
    size_t length;
    const char* text = lua_tolstring(L, -1, &length);
    const int status = luaL_loadbuffer(L, text, length, kChunkName);
    if (!incomplete(L, status)) {
      lua_remove(L, -2);
      return status;
    }
    if (!read_prompt_line(L, kMorePrompt)) {
      if (last_read_end() == ReadEnd::kInterrupted) {
        lua_pop(L, 2);
        return kDropped;
      }
      lua_remove(L, -2);
      return status;
    }
    lua_pop(L, 1);
    lua_pushliteral(L, "\n");
    lua_pushstring(L, gLine);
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
  if (!read_prompt_line(L, kPrompt)) {
    lua_pushboolean(L, last_read_end() == ReadEnd::kInterrupted);  // Ctrl-C: a new prompt
    return 1;
  }
  if (is_word(gLine, kExitWords)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  if (is_word(gLine, kHelpWords)) {
    show_help();
  } else if (gLine[0] != '\0') {
    int status = compile_line(L, gLine);
    if (status == LUA_OK) status = call_protected(L, 0, LUA_MULTRET);
    if (status == LUA_OK) print_results(L);
    else if (status != kDropped) report(L, status);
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
  luaL_requiref(L, "screen", luaopen_screen, 1);  // after image: it adds image.show
  lua_register(L, "help", help);
  lua_register(L, "exit", leave_session);
  lua_register(L, "quit", leave_session);
  wrap_os_exit(L);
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
    status = run_script(L, script);
  } else if (status == LUA_OK) {
    bn_lua_show_banner();
    show_host_banner();
    HostFileInfo info;
    if (host_store().lookup(kIndexFile, &info)) run_file(L, kIndexFile);
    console(L);
  }
  lua_close(L);  // closes the files a session left open, so they reach the store
  bn_lua_flush_output();
  return status == LUA_OK ? kStatusOk : kStatusError;
}

}  // namespace boot
