# zlib and libpng for WebAssembly, built from Debian's source packages (scripts/web.sh fetches
# them with `apt-get source`), as the PNG::PNG the libraries link to elsewhere.
enable_language(C)
set(QUIBOR_WASM_PNG_SOURCE "" CACHE PATH "Debian's libpng1.6 source tree")
set(QUIBOR_WASM_ZLIB_SOURCE "" CACHE PATH "Debian's zlib source tree")
if(NOT EXISTS "${QUIBOR_WASM_PNG_SOURCE}/png.h" OR NOT EXISTS "${QUIBOR_WASM_ZLIB_SOURCE}/zlib.h")
  message(FATAL_ERROR "Set QUIBOR_WASM_PNG_SOURCE and QUIBOR_WASM_ZLIB_SOURCE to the libpng1.6 and "
                      "zlib source trees (bash scripts/web.sh fetches them)")
endif()

set(zlib_names adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate
               inftrees trees uncompr zutil)
list(TRANSFORM zlib_names PREPEND "${QUIBOR_WASM_ZLIB_SOURCE}/" OUTPUT_VARIABLE zlib_sources)
list(TRANSFORM zlib_sources APPEND ".c")
add_library(wasm_zlib STATIC ${zlib_sources})
target_include_directories(wasm_zlib SYSTEM PUBLIC "${QUIBOR_WASM_ZLIB_SOURCE}")
target_compile_definitions(wasm_zlib PRIVATE HAVE_UNISTD_H)

set(png_names png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
              pngwio pngwrite pngwtran pngwutil)
list(TRANSFORM png_names PREPEND "${QUIBOR_WASM_PNG_SOURCE}/" OUTPUT_VARIABLE png_sources)
list(TRANSFORM png_sources APPEND ".c")
configure_file("${QUIBOR_WASM_PNG_SOURCE}/scripts/pnglibconf.h.prebuilt"
               "${CMAKE_CURRENT_BINARY_DIR}/wasm_png/pnglibconf.h" COPYONLY)
add_library(wasm_png STATIC ${png_sources})
target_include_directories(wasm_png SYSTEM PUBLIC "${QUIBOR_WASM_PNG_SOURCE}"
                                                  "${CMAKE_CURRENT_BINARY_DIR}/wasm_png")
target_link_libraries(wasm_png PUBLIC wasm_zlib)
add_library(PNG::PNG ALIAS wasm_png)
