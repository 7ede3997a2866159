# Lua 5.4 from the Debian archive's source (boot/lua/fetch), built twice from the same files:
# for the boot machine (-ffreestanding -nostdinc against the library's C headers, linked into
# bnboot.elf with the archive alone) and for this machine over its own C library (lua-hosted,
# the reference the boot machine's output is compared with). Both use the same settings.
set(LUA_LIBRARY_FILES lapi lcode lctype ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes
    lparser lstate lstring ltable ltm lundump lvm lzio lauxlib lbaselib lcorolib ldblib liolib
    lmathlib loadlib loslib lstrlib ltablib lutf8lib linit)
set(LUA_LIBRARY_SOURCES)
foreach(f ${LUA_LIBRARY_FILES})
  list(APPEND LUA_LIBRARY_SOURCES ${LUA_SOURCE_DIR}/${f}.c)
endforeach()

set(LUA_SETTINGS -include ${CMAKE_CURRENT_SOURCE_DIR}/lua/lua_settings.h)

# Debian's luaconf.h takes the multiarch name from a header its own build writes; the paths
# it goes into are replaced by lua_settings.h, so any name does.
set(LUA_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/lua-generated)
file(CONFIGURE OUTPUT ${LUA_GENERATED}/lua5.4-deb-multiarch.h CONTENT "#define DEB_HOST_MULTIARCH \"x86_64-linux-gnu\"\n")

# The boot build needs the library's C headers (include/bnimage/libc).
if(EXISTS ${BN_INCLUDE}/libc/stdio.h)
  add_library(lua_boot OBJECT ${LUA_LIBRARY_SOURCES})
  target_compile_options(lua_boot PRIVATE -std=gnu99 -O2 -ffreestanding -nostdinc -isystem ${BN_INCLUDE}/libc
    -fno-stack-protector -mno-red-zone -fno-pie -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections -w)
  target_compile_options(lua_boot PRIVATE ${LUA_SETTINGS})
  target_include_directories(lua_boot PRIVATE ${LUA_GENERATED})

  file(GLOB BOOT_LUA_SOURCES CONFIGURE_DEPENDS lua/*.cpp)
  add_kernel(bnboot ${BOOT_LUA_SOURCES} $<TARGET_OBJECTS:lua_boot>)
  target_include_directories(bnboot PRIVATE ${LUA_SOURCE_DIR} ${LUA_GENERATED})
  target_compile_options(bnboot PRIVATE ${LUA_SETTINGS})
else()
  message(WARNING "the installed package has no C headers (include/bnimage/libc): the Lua kernel is not built")
endif()

add_executable(lua-hosted ${LUA_LIBRARY_SOURCES} ${LUA_SOURCE_DIR}/lua.c)
target_compile_options(lua-hosted PRIVATE -std=gnu99 -O2 -w)
target_compile_options(lua-hosted PRIVATE ${LUA_SETTINGS})
target_include_directories(lua-hosted PRIVATE ${LUA_GENERATED})
target_link_libraries(lua-hosted PRIVATE m)

# Lua compiled as C++: its errors are thrown and caught as C++ exceptions (ldo.c's C++ form of
# LUAI_THROW) by the library's C++ run-time. Each source is wrapped in extern "C", so the
# console's declarations (lua.hpp) still match; the console and the image library are built
# with exceptions too, as Lua's errors pass through their frames.
if(EXISTS ${BN_INCLUDE}/libc/stdio.h)
  set(LUA_CXX_SOURCES)
  foreach(f ${LUA_LIBRARY_FILES})
    set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/lua-cxx/${f}.cpp)
    file(CONFIGURE OUTPUT ${wrapper} CONTENT "extern \"C\" {\n#include \"${LUA_SOURCE_DIR}/${f}.c\"\n}\n")
    list(APPEND LUA_CXX_SOURCES ${wrapper})
  endforeach()
  add_library(lua_boot_cxx OBJECT ${LUA_CXX_SOURCES})
  target_compile_options(lua_boot_cxx PRIVATE -std=c++17 -O2 -ffreestanding -nostdinc -isystem ${BN_INCLUDE}/libc
    -fno-stack-protector -mno-red-zone -fno-pie -fexceptions -frtti -w ${LUA_SETTINGS})
  target_include_directories(lua_boot_cxx PRIVATE ${LUA_GENERATED} ${LUA_SOURCE_DIR})
  add_kernel(bnboot-cxx-lua ${BOOT_LUA_SOURCES} $<TARGET_OBJECTS:lua_boot_cxx>)
  target_include_directories(bnboot-cxx-lua PRIVATE ${LUA_SOURCE_DIR} ${LUA_GENERATED})
  target_compile_options(bnboot-cxx-lua PRIVATE ${LUA_SETTINGS} -fexceptions)
endif()
