# The Windows VST 3 module: Tolvane.vst3/Contents/x86-win/Tolvane.vst3 (32-bit) or
# .../x86_64-win/Tolvane.vst3 (64-bit), a DLL exporting GetPluginFactory, InitDll and ExitDll under
# their plain names, with the nine images as resources of type "PNG" (ids 100-108). Included from
# Vst3Module.cmake after the plug-in library is made.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TOLVANE_VST3_ARCH x86_64-win)
else()
  set(TOLVANE_VST3_ARCH x86-win)
endif()
set(TOLVANE_VST3_LIBRARY ${TOLVANE_VST3_BUNDLE_DIR}/Contents/${TOLVANE_VST3_ARCH}/Tolvane.vst3 CACHE INTERNAL "")

add_library(tolvane_vst3_module MODULE
  ${CMAKE_CURRENT_LIST_DIR}/Vst3Entry.cpp
  ${PROJECT_SOURCE_DIR}/framework/win/Vst3DllEntry.cpp)
target_link_libraries(tolvane_vst3_module PRIVATE tolvane_plugin_vst3)
# Only the three entry points carry dllexport, so nothing else is exported. In 32-bit code the
# __stdcall names come out as GetPluginFactory@0; hosts look up the plain names.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  target_link_options(tolvane_vst3_module PRIVATE -Wl,--kill-at)
endif()
set_target_properties(tolvane_vst3_module PROPERTIES
  OUTPUT_NAME Tolvane
  PREFIX ""
  SUFFIX ".vst3"
  LIBRARY_OUTPUT_DIRECTORY ${TOLVANE_VST3_BUNDLE_DIR}/Contents/${TOLVANE_VST3_ARCH})
add_custom_target(tolvane_vst3_bundle ALL DEPENDS tolvane_vst3_module)

# On Windows the bundle goes into C:\Program Files\Common Files\VST3; `cmake --install <build>
# --prefix <that folder>` copies it there (or into any folder given).
install(DIRECTORY ${TOLVANE_VST3_BUNDLE_DIR} DESTINATION . USE_SOURCE_PERMISSIONS COMPONENT vst3)
