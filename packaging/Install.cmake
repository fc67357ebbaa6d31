# Install rules and the Debian package: the program, its help, the desktop entry, the icons in
# the hicolor layout and the AppStream metainfo (the shell extension installs itself from
# shellext/). Included at the end of the top-level CMakeLists.txt.
include(${CMAKE_CURRENT_LIST_DIR}/Layout.cmake)

# The program finds its shipped files in the install tree by the same layout.
target_compile_definitions(zq_platform PRIVATE ${ZQ_LAYOUT_DEFINITIONS})

install(TARGETS ZQHEXeditor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The icon: the scalable picture as drawn, the PNG sizes painted by the program's own icon code.
add_executable(zq_icontool ${CMAKE_CURRENT_LIST_DIR}/IconTool.cpp ${PROJECT_SOURCE_DIR}/app/untIcons.cpp)
target_include_directories(zq_icontool PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zq_icontool PRIVATE Qt6::Gui)
set(ZQ_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_zq_icondir ${CMAKE_BINARY_DIR}/packaging/icons/hicolor)
set(_zq_pngs)
foreach(_s ${ZQ_ICON_SIZES})
  list(APPEND _zq_pngs ${_zq_icondir}/${_s}x${_s}/apps/${ZQ_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${_zq_pngs}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:zq_icontool> ${_zq_icondir} ${ZQ_APP_ID} ${ZQ_ICON_SIZES}
  DEPENDS zq_icontool
  COMMENT "Painting the program icon"
  VERBATIM)
add_custom_target(zq_icons ALL DEPENDS ${_zq_pngs})
install(DIRECTORY ${_zq_icondir} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/hicolor/scalable/apps/${ZQ_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/${ZQ_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The desktop entry starts the launcher by its absolute path, known only at install time.
install(CODE "
  set(ZQ_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/${ZQ_APP_ID}.desktop.in\")
  set(ZQ_DESKTOP_OUTPUT \"${CMAKE_BINARY_DIR}/packaging/${ZQ_APP_ID}.desktop\")
  set(ZQ_LAUNCHER_DIR \"${ZQ_PRIVATE_LIBDIR}\")
  set(ZQ_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake)

# The help collection is built beside the executable by the help's own target, which may be
# defined after this file: look for it once the whole project is read.
function(zq_install_help)
  if(TARGET zq_help)
    install(FILES $<TARGET_FILE_DIR:ZQHEXeditor>/ZQHEXeditor.qhc $<TARGET_FILE_DIR:ZQHEXeditor>/ZQHEXeditor.qch
            DESTINATION ${ZQ_PRIVATE_DATADIR})
  endif()
endfunction()
cmake_language(DEFER CALL zq_install_help)
cmake_language(DEFER CALL include ${PROJECT_SOURCE_DIR}/packaging/Package.cmake)
