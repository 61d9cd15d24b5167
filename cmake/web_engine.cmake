# The browser page (make web): the engine's rooms built for WebAssembly with
# Qt for WebAssembly (scripts/build-web prepares it, libtiff and Emscripten);
# the window and the Windows layer are not among them.
find_package(Qt6 REQUIRED COMPONENTS Core Gui BundledZLIB BundledLibjpeg)
add_compile_options(-Wall -Wextra -Wpedantic)
if(GLINTMARK_WERROR)
  add_compile_options(-Werror)
endif()
add_compile_definitions(QT_NO_KEYWORDS)
# zlib is Qt's own bundled copy (its names prefixed), as the browser has none.
add_library(ZLIB::ZLIB INTERFACE IMPORTED)
target_include_directories(ZLIB::ZLIB INTERFACE ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS}/QtZlib)
target_link_libraries(ZLIB::ZLIB INTERFACE Qt6::BundledZLIB)

# libtiff built for the browser (scripts/build-web-libtiff), with Qt's zlib and libjpeg.
set(TIFF_INCLUDE_DIR ${GLINTMARK_WEB_LIBTIFF}/include)
set(TIFF_LIBRARY ${GLINTMARK_WEB_LIBTIFF}/lib/libtiff.a)

include(cmake/windows_resources.cmake)
set(GLINTMARK_APPDIR "lib/glintmark")
add_subdirectory(src/picture)
add_subdirectory(src/platform)
add_subdirectory(src/picture_files)
add_subdirectory(src/extract)
add_subdirectory(src/format)
add_subdirectory(src/document)
add_subdirectory(src/render)
add_subdirectory(src/protocol)
add_subdirectory(src/reader_child)
add_subdirectory(src/backends)
add_subdirectory(src/filelist)
add_subdirectory(src/cli)
add_subdirectory(web)
