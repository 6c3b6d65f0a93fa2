# PNG::PNG for the Windows builds: Debian has no libpng built for MinGW, so Debian's libpng source
# (fetched and unpacked by scripts/win-sources.sh) is compiled here into a static library, with the
# options of its own prebuilt configuration. zlib comes from Debian's libz-mingw-w64-dev.
set(TOLVANE_LIBPNG_SOURCE_DIR "" CACHE PATH "Unpacked libpng source (scripts/win-sources.sh DEST makes DEST/libpng)")
if(NOT EXISTS "${TOLVANE_LIBPNG_SOURCE_DIR}/png.c" OR NOT EXISTS "${TOLVANE_LIBPNG_SOURCE_DIR}/pnglibconf.h")
  message(FATAL_ERROR "No libpng source in TOLVANE_LIBPNG_SOURCE_DIR='${TOLVANE_LIBPNG_SOURCE_DIR}'; "
                      "run scripts/win-sources.sh build-win-deps first")
endif()
if(TARGET PNG::PNG)
  return()
endif()
set(tolvane_png_sources "")
foreach(name png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
             pngwio pngwrite pngwtran pngwutil)
  list(APPEND tolvane_png_sources ${TOLVANE_LIBPNG_SOURCE_DIR}/${name}.c)
endforeach()
add_library(tolvane_png STATIC ${tolvane_png_sources})
target_include_directories(tolvane_png SYSTEM PUBLIC ${TOLVANE_LIBPNG_SOURCE_DIR})
target_link_libraries(tolvane_png PUBLIC ZLIB::ZLIB)
# Third-party code: built as its authors build it, without the project's warnings.
target_compile_options(tolvane_png PRIVATE -w)
add_library(PNG::PNG ALIAS tolvane_png)
