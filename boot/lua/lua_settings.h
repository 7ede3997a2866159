/* Settings of the Lua build, the same on the boot machine and on the build machine (each
   Lua file is compiled with -include of this file). Modules are looked for as store files:
   require("x") opens "x.lua" or "x/init.lua"; there are no C modules. */
#define LUA_PATH_DEFAULT "?.lua;?/init.lua"
#define LUA_CPATH_DEFAULT ""
