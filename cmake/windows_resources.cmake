# Gives a Windows program its icon, version information and manifest.
# GLINTMARK_WINDOWS_ICON names the icon (drawn by the Linux build's tools,
# which the cross-build does not build).
function(glintmark_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(GLINTMARK_RC_NAME ${target})
  set(GLINTMARK_RC_FILE ${target}.exe)
  set(GLINTMARK_RC_DESCRIPTION "${description}")
  set(GLINTMARK_RC_MANIFEST ${PROJECT_SOURCE_DIR}/resources/windows/program.manifest)
  if(NOT GLINTMARK_WINDOWS_ICON)
    message(FATAL_ERROR "GLINTMARK_WINDOWS_ICON must name the program's icon (the Linux build's bin/glintmark.ico)")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
