# The browser page's engine: the rooms built so far for WebAssembly, with Qt
# for WebAssembly (scripts/build-web-engine prepares it and Emscripten).
find_package(Qt6 REQUIRED COMPONENTS Core Gui BundledZLIB)
add_compile_options(-Wall -Wextra -Wpedantic)
if(GLINTMARK_WERROR)
  add_compile_options(-Werror)
endif()
add_compile_definitions(QT_NO_KEYWORDS)
# zlib is Qt's own bundled copy (its names prefixed), as the browser has none.
add_library(ZLIB::ZLIB INTERFACE IMPORTED)
target_include_directories(ZLIB::ZLIB INTERFACE ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS}/QtZlib)
target_link_libraries(ZLIB::ZLIB INTERFACE Qt6::BundledZLIB)

add_subdirectory(src/platform) # its QtCore part only
add_subdirectory(src/format)
add_subdirectory(src/document)
add_subdirectory(web)
