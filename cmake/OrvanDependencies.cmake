# The libraries that scripts/build-deps builds from Debian's sources, as
# imported targets. zlib and libpng are never linked: the program binds
# "zrzlib.dll" and "zrlibpng.dll" at run time and needs only their headers.
if(NOT ORVAN_DEPS_DIR OR TARGET orvan::mpcdec)
  return()
endif()

add_library(orvan::zlib_headers INTERFACE IMPORTED)
set_target_properties(orvan::zlib_headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ORVAN_DEPS_DIR}/include")

add_library(orvan::png_headers INTERFACE IMPORTED)
set_target_properties(orvan::png_headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ORVAN_DEPS_DIR}/include"
  INTERFACE_LINK_LIBRARIES orvan::zlib_headers)

# The runtime libraries of the distribution tree, for tests that copy them.
set(ORVAN_ZLIB_DLL "${ORVAN_DEPS_DIR}/bin/zrzlib.dll")
set(ORVAN_PNG_DLL "${ORVAN_DEPS_DIR}/bin/zrlibpng.dll")

# libmpcdec, linked statically into zrmpc (and the reference decoder of its tests).
if(EXISTS "${ORVAN_DEPS_DIR}/lib/libmpcdec.a")
  add_library(orvan::mpcdec STATIC IMPORTED)
  set_target_properties(orvan::mpcdec PROPERTIES
    IMPORTED_LOCATION "${ORVAN_DEPS_DIR}/lib/libmpcdec.a"
    INTERFACE_INCLUDE_DIRECTORIES "${ORVAN_DEPS_DIR}/include")
endif()
