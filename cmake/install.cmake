# cmake --install: public headers under include/bnimage (kept in their folders, so the includes
# read as in the source tree), the archive(s), bnimg, a CMake package (find_package(bnimage))
# and pkg-config files. Included by both builds; the freestanding one installs its archive and
# the headers the same way.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(BN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/bnimage)
set(BN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/bnimage)
set(BN_PUBLIC_HEADERS codec/image.h codec/formats.h codec/draw/draw.h crt/vector.h crt/alloc.h
    runtime/host.h runtime/bnfs.h runtime/console.h runtime/heap.h)
# bn_last_refusal() and the refusal record: wherever the archive keeps them.
if(BN_REFUSAL_REASONS)
  list(APPEND BN_PUBLIC_HEADERS codec/refusal.h)
endif()

if(BN_FREESTANDING)
  set(BN_INSTALL_TARGETS bnimage)
  set(BN_PC_CFLAGS "-DBN_FREESTANDING=1 -DBN_REFUSAL_REASONS=${BN_REASONS_VALUE}")
  set(BN_PC_LIBS "")
else()
  list(APPEND BN_PUBLIC_HEADERS host/sim_host.h)
  set(BN_INSTALL_TARGETS bnimage bnhost)
  # The hosted library is built without position-independent code, and the simulated host's
  # service addresses must lie below 4 GiB: programs that link it are linked the same way.
  set_property(TARGET bnimage APPEND PROPERTY INTERFACE_LINK_OPTIONS $<INSTALL_INTERFACE:-no-pie>)
  set_property(TARGET bnimage APPEND PROPERTY INTERFACE_COMPILE_OPTIONS $<INSTALL_INTERFACE:-fno-pie>)
  set(BN_PC_CFLAGS "-fno-pie")
  set(BN_PC_LIBS "-no-pie")
endif()

foreach(header ${BN_PUBLIC_HEADERS})
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/${header} DESTINATION ${BN_INSTALL_INCLUDEDIR}/${dir})
endforeach()

# The C headers for hosts' C code (built with -ffreestanding -nostdinc -I.../bnimage/libc):
# with the freestanding archive only, since they declare the standard names it defines.
if(BN_FREESTANDING)
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/crt/include/ DESTINATION ${BN_INSTALL_INCLUDEDIR}/libc
    FILES_MATCHING PATTERN "*.h")
endif()

install(TARGETS ${BN_INSTALL_TARGETS} EXPORT bnimageTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(TARGET bnimg)
  install(TARGETS bnimg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT bnimageTargets NAMESPACE bnimage:: FILE bnimageTargets.cmake DESTINATION ${BN_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/bnimageConfig.cmake.in
  ${CMAKE_BINARY_DIR}/install/bnimageConfig.cmake INSTALL_DESTINATION ${BN_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/bnimageConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/bnimageConfig.cmake ${CMAKE_BINARY_DIR}/install/bnimageConfigVersion.cmake
  DESTINATION ${BN_INSTALL_CMAKEDIR})

# pkg-config: bnimage (the library) and, hosted only, bnimage-host (the simulated host too).
# The prefix is taken from the .pc file's own place, so an install with --prefix works.
string(REGEX REPLACE "[^/]+" ".." BN_PC_TO_PREFIX "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
configure_file(${CMAKE_CURRENT_LIST_DIR}/bnimage.pc.in ${CMAKE_BINARY_DIR}/install/bnimage.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/bnimage.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(NOT BN_FREESTANDING)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/bnimage-host.pc.in ${CMAKE_BINARY_DIR}/install/bnimage-host.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/install/bnimage-host.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
