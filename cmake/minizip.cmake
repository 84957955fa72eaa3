# minizip's unzip part, compiled from Debian's zlib sources that scripts/setup.sh
# unpacks into .deps/minizip (never committed).
set(VEL_MINIZIP_DIR ${CMAKE_SOURCE_DIR}/.deps/minizip)
if(NOT EXISTS ${VEL_MINIZIP_DIR}/unzip.c)
  message(FATAL_ERROR "minizip sources missing: run scripts/setup.sh")
endif()
add_library(minizip STATIC
  ${VEL_MINIZIP_DIR}/ioapi.c
  ${VEL_MINIZIP_DIR}/unzip.c
  ${VEL_MINIZIP_DIR}/iowin32.c)
target_include_directories(minizip SYSTEM PUBLIC ${VEL_MINIZIP_DIR})
target_compile_definitions(minizip PRIVATE NOCRYPT=0)
target_compile_options(minizip PRIVATE -w)
target_link_libraries(minizip PUBLIC ZLIB::ZLIB)
