# Freetype::Freetype for the Windows builds: Debian has no FreeType built for MinGW, so Debian's
# FreeType source (fetched and unpacked by scripts/win-sources.sh, with Debian's patches) is
# compiled here into a static library, with the modules and options of its own configuration, the
# system zlib for compressed fonts (as Debian builds it) and no bzip2, HarfBuzz or PNG.
set(TOLVANE_FREETYPE_SOURCE_DIR "" CACHE PATH "Unpacked FreeType source (scripts/win-sources.sh DEST makes DEST/freetype)")
if(NOT EXISTS "${TOLVANE_FREETYPE_SOURCE_DIR}/src/base/ftbase.c")
  message(FATAL_ERROR "No FreeType source in TOLVANE_FREETYPE_SOURCE_DIR='${TOLVANE_FREETYPE_SOURCE_DIR}'; "
                      "run scripts/win-sources.sh build-win-deps first")
endif()
if(TARGET Freetype::Freetype)
  return()
endif()
set(tolvane_ft_sources "")
foreach(name autofit/autofit base/ftbase base/ftbbox base/ftbdf base/ftbitmap base/ftcid base/ftdebug
             base/ftfstype base/ftgasp base/ftglyph base/ftgxval base/ftinit base/ftmm base/ftotval
             base/ftpatent base/ftpfr base/ftstroke base/ftsynth base/ftsystem base/fttype1 base/ftwinfnt
             bdf/bdf cache/ftcache cff/cff cid/type1cid gzip/ftgzip lzw/ftlzw pcf/pcf pfr/pfr psaux/psaux
             pshinter/pshinter psnames/psnames raster/raster sdf/sdf sfnt/sfnt smooth/smooth svg/svg
             truetype/truetype type1/type1 type42/type42 winfonts/winfnt)
  list(APPEND tolvane_ft_sources ${TOLVANE_FREETYPE_SOURCE_DIR}/src/${name}.c)
endforeach()
add_library(tolvane_freetype STATIC ${tolvane_ft_sources})
target_include_directories(tolvane_freetype SYSTEM PUBLIC ${TOLVANE_FREETYPE_SOURCE_DIR}/include)
target_compile_definitions(tolvane_freetype PRIVATE FT2_BUILD_LIBRARY FT_CONFIG_OPTION_SYSTEM_ZLIB)
target_link_libraries(tolvane_freetype PRIVATE ZLIB::ZLIB)
# Third-party code: built as its authors build it, without the project's warnings.
target_compile_options(tolvane_freetype PRIVATE -w)
add_library(Freetype::Freetype ALIAS tolvane_freetype)
