# Writes a C++ source that holds the given PNG files as byte arrays and defines FindEmbeddedResource.
# Run as: cmake -DIMAGE_DIR=<folder> -DIMAGES=<a.png|b.png|...> -DFIRST_ID=<id> -DOUTPUT=<file.cpp> -P this
string(REPLACE "|" ";" images "${IMAGES}")

# CMake's regular expressions have no {n} repetition: build "sixteen bytes" by hand for the line breaks.
string(REPEAT "0x[0-9a-f][0-9a-f], " 16 sixteen_bytes)

set(arrays "")
set(entries "")
set(id ${FIRST_ID})
foreach(name ${images})
  file(READ ${IMAGE_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" hex_length)
  if(hex_length EQUAL 0)
    message(FATAL_ERROR "empty image ${IMAGE_DIR}/${name}")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
  string(REGEX REPLACE "(${sixteen_bytes})" "\\1\n   " bytes "${bytes}")
  string(REPLACE ", \n" ",\n" bytes "${bytes}")
  string(REGEX REPLACE "[ \n]+$" "" bytes "${bytes}")
  string(APPEND arrays "// ${id}: ${name}\nconst unsigned char kImage${id}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND entries "    {${id}, kImage${id}, int(sizeof(kImage${id}))},\n")
  math(EXPR id "${id} + 1")
endforeach()

set(source "// Generated at build time from resources/img/ by resources/embed_resources.cmake. Do not edit.
#if __has_include(\"igraphics/EmbeddedResources.h\")
#include \"igraphics/EmbeddedResources.h\"
#endif

const unsigned char* FindEmbeddedResource(int id, int* size);

namespace {

${arrays}struct EmbeddedResource {
  int id;
  const unsigned char* data;
  int size;
};

const EmbeddedResource kResources[] = {
${entries}};

}  // namespace

const unsigned char* FindEmbeddedResource(int id, int* size) {
  for (const EmbeddedResource& r : kResources) {
    if (r.id == id) {
      if (size) *size = r.size;
      return r.data;
    }
  }
  if (size) *size = 0;
  return nullptr;
}
")

file(WRITE ${OUTPUT} "${source}")
