# cmake --install: either build, or both into one prefix, side by side (in either order):
#   lib/libbnimage.a                        the freestanding archive, the boot host's library
#   lib/libbnimage-hosted.a, lib/libbnhost.a the hosted library and the simulated boot host
#   include/bnimage/                        the public headers in their folders, so includes read
#                                           as in the source tree (the same files from both);
#                                           libc/: the C headers for hosts' C code (freestanding)
#   bin/bnimg                               the command-line tool (hosted)
#   lib/cmake/bnimage/                      one package, find_package(bnimage), a component for
#                                           each build: hosted (bnimage::bnimage, bnimage::bnhost)
#                                           and freestanding (bnimage::freestanding)
#   lib/pkgconfig/                          bnimage (freestanding), bnimage-hosted, bnimage-host
# Files both builds install are the same bytes from either, so neither install spoils the other.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(BN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/bnimage)
set(BN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/bnimage)
set(BN_PUBLIC_HEADERS codec/image.h codec/formats.h codec/draw/draw.h crt/vector.h crt/alloc.h
    runtime/host.h runtime/bnfs.h runtime/console.h runtime/heap.h)
# bn_last_refusal() and the refusal record: wherever the archive keeps them (the hosted one
# always does).
if(BN_REFUSAL_REASONS)
  list(APPEND BN_PUBLIC_HEADERS codec/refusal.h)
endif()

if(BN_FREESTANDING)
  set(BN_PACKAGE_COMPONENT freestanding)
  set(BN_INSTALL_TARGETS bnimage)
  set_target_properties(bnimage PROPERTIES EXPORT_NAME freestanding)
  set(BN_PC_NAME bnimage)
  set(BN_PC_DESCRIPTION "Freestanding image codec (PNG, APNG, BMP, TGA, GIMP XCF) and boot-host runtime")
  set(BN_PC_CFLAGS "-DBN_FREESTANDING=1 -DBN_REFUSAL_REASONS=${BN_REASONS_VALUE}")
  set(BN_PC_LIBS "")
else()
  set(BN_PACKAGE_COMPONENT hosted)
  list(APPEND BN_PUBLIC_HEADERS host/sim_host.h)
  set(BN_INSTALL_TARGETS bnimage bnhost)
  # The hosted library is built without position-independent code, and the simulated host's
  # service addresses must lie below 4 GiB: programs that link it are linked the same way.
  set_property(TARGET bnimage APPEND PROPERTY INTERFACE_LINK_OPTIONS $<INSTALL_INTERFACE:-no-pie>)
  set_property(TARGET bnimage APPEND PROPERTY INTERFACE_COMPILE_OPTIONS $<INSTALL_INTERFACE:-fno-pie>)
  set(BN_PC_NAME bnimage-hosted)
  set(BN_PC_DESCRIPTION "bnimage built for Linux programs: prefixed runtime names, beside the C library")
  set(BN_PC_CFLAGS "-fno-pie")
  set(BN_PC_LIBS "-no-pie")
endif()
# The archive's name as built (the hosted one is libbnimage-hosted.a, CMakeLists.txt), for -l.
get_target_property(BN_PC_LIBRARY bnimage OUTPUT_NAME)
if(NOT BN_PC_LIBRARY)
  set(BN_PC_LIBRARY bnimage)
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

install(TARGETS ${BN_INSTALL_TARGETS} EXPORT bnimage-${BN_PACKAGE_COMPONENT}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(TARGET bnimg)
  install(TARGETS bnimg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The package: one config for both builds (it loads the targets of whichever is installed),
# one targets file a build.
install(EXPORT bnimage-${BN_PACKAGE_COMPONENT} NAMESPACE bnimage::
  FILE bnimage-${BN_PACKAGE_COMPONENT}-targets.cmake DESTINATION ${BN_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/bnimageConfig.cmake.in
  ${CMAKE_BINARY_DIR}/install/bnimageConfig.cmake INSTALL_DESTINATION ${BN_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/bnimageConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/bnimageConfig.cmake ${CMAKE_BINARY_DIR}/install/bnimageConfigVersion.cmake
  DESTINATION ${BN_INSTALL_CMAKEDIR})

# pkg-config: the library of this build and, hosted only, bnimage-host (the simulated host
# too). The prefix is taken from the .pc file's own place, so an install with --prefix works.
string(REGEX REPLACE "[^/]+" ".." BN_PC_TO_PREFIX "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
configure_file(${CMAKE_CURRENT_LIST_DIR}/bnimage.pc.in ${CMAKE_BINARY_DIR}/install/${BN_PC_NAME}.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/${BN_PC_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(NOT BN_FREESTANDING)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/bnimage-host.pc.in ${CMAKE_BINARY_DIR}/install/bnimage-host.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/install/bnimage-host.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
