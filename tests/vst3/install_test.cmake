# `cmake --install` puts the bundle into the prefix it is given, whatever that prefix is, and
# nowhere else. Run as: cmake -DBUILD_DIR=<build folder> -DWORK=<scratch folder> -P install_test.cmake
# HOME points into the scratch folder, so a bundle sent to ~/.vst3 by mistake stays there too.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")
set(ENV{HOME} "${WORK}/home")
set(so "Tolvane.vst3/Contents/x86_64-linux/Tolvane.so")

function(install_into what prefix expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component vst3 --prefix "${prefix}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: cmake --install failed (${rc}):\n${out}")
  endif()
  if(NOT EXISTS "${expected}/${so}")
    message(FATAL_ERROR "${what}: expected the bundle in ${expected}; the install said:\n${out}")
  endif()
  file(GLOB_RECURSE stray "${WORK}/home/*" "$ENV{DESTDIR}${WORK}/home/*")
  if(stray)
    message(FATAL_ERROR "${what}: the install also wrote into the home folder: ${stray}")
  endif()
endfunction()

install_into("a prefix of its own" "${WORK}/plugins" "${WORK}/plugins")
# CMake's own default prefix, given explicitly (staged with DESTDIR, so nothing leaves the scratch folder).
set(ENV{DESTDIR} "${WORK}/stage")
install_into("--prefix /usr/local" "/usr/local" "${WORK}/stage/usr/local")
message(STATUS "the bundle went to each prefix given and nowhere else")
