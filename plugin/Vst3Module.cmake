# The VST 3 bundle: Tolvane.vst3/Contents/x86_64-linux/Tolvane.so, the plug-in sources built with
# TOLVANE_API_VST3 over the VST 3 wrapper. The module exports GetPluginFactory, ModuleEntry and
# ModuleExit and nothing else, so two plug-ins in one host never bind to each other's symbols.
#
# The install prefix is the folder that receives the bundle: `cmake --install <build> --prefix
# <folder>` puts Tolvane.vst3 into <folder>; without a prefix (at configure time or install time) it
# goes into ~/.vst3, where Linux hosts look for the user's plug-ins.
if(NOT TARGET tolvane_vst3)
  return()
endif()

tolvane_add_plugin_library(tolvane_plugin_vst3 TOLVANE_API_VST3)
target_link_libraries(tolvane_plugin_vst3 PUBLIC tolvane_vst3)
set_target_properties(tolvane_plugin_vst3 PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

set(TOLVANE_VST3_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Tolvane.vst3 CACHE INTERNAL "The built VST 3 bundle")
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/Vst3ModuleWin.cmake)
  return()
endif()
set(TOLVANE_VST3_LIBRARY ${TOLVANE_VST3_BUNDLE_DIR}/Contents/x86_64-linux/Tolvane.so CACHE INTERNAL "")

add_library(tolvane_vst3_module MODULE ${CMAKE_CURRENT_LIST_DIR}/Vst3Entry.cpp)
target_link_libraries(tolvane_vst3_module PRIVATE tolvane_plugin_vst3)
set(tolvane_vst3_exports ${CMAKE_CURRENT_BINARY_DIR}/Vst3Exports.map)
file(WRITE ${tolvane_vst3_exports} "{\n  global: GetPluginFactory; ModuleEntry; ModuleExit;\n  local: *;\n};\n")
target_link_options(tolvane_vst3_module PRIVATE
  -Wl,--version-script=${tolvane_vst3_exports}
  # Hidden copies of the static C++ runtime pieces the module pulls in.
  -Wl,--exclude-libs,ALL)
if(NOT TOLVANE_SANITIZE)
  # Everything the module needs is inside it or in the system libraries; sanitizer runtimes come
  # from the loading executable, so only a plain build can insist.
  target_link_options(tolvane_vst3_module PRIVATE -Wl,--no-undefined)
endif()
set_target_properties(tolvane_vst3_module PROPERTIES
  OUTPUT_NAME Tolvane
  PREFIX ""
  SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${TOLVANE_VST3_BUNDLE_DIR}/Contents/x86_64-linux
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${tolvane_vst3_exports})
add_custom_target(tolvane_vst3_bundle ALL DEPENDS tolvane_vst3_module)

# CMake's own default prefix (/usr/local) becomes ~/.vst3. CMake flags its default only when a build
# folder is first configured, so a prefix given with -DCMAKE_INSTALL_PREFIX stays as given.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set_property(CACHE CMAKE_INSTALL_PREFIX PROPERTY VALUE "$ENV{HOME}/.vst3")
endif()
install(DIRECTORY ${TOLVANE_VST3_BUNDLE_DIR} DESTINATION . USE_SOURCE_PERMISSIONS COMPONENT vst3)
