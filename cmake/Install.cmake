# The installed tree: programs in bin/, the shipped settings and templates in share/kolvant/,
# the desktop entry, icons and AppStream metadata where desktops look for them. The build tree
# stages the same share/kolvant/ so a program run from it finds its files the same way.
include(GNUInstallDirs)

set(KOLVANT_APP_ID org.kolvant.Kolvant)
set(KOLVANT_HOMEPAGE "https://kolvant.local/" CACHE STRING "The game's web page (AppStream)")
set(KOLVANT_RELEASE_DATE 2026-12-24)
# Found from this file, so a small project can check these rules on their own.
get_filename_component(KOLVANT_ROOT ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(KOLVANT_PACKAGING_DIR ${KOLVANT_ROOT}/packaging)

# Shipped settings and templates. Fonts are the system's (fonts-dejavu-core).
set(KOLVANT_STAGED_DATA_DIR ${PROJECT_BINARY_DIR}/share/kolvant)
file(GLOB KOLVANT_CONFIG_FILES CONFIGURE_DEPENDS ${KOLVANT_ROOT}/config/*)
foreach(file IN LISTS KOLVANT_CONFIG_FILES)
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${KOLVANT_STAGED_DATA_DIR}/${name} COPYONLY)
endforeach()

if(TARGET kolvant)
  install(TARGETS kolvant RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
endif()
install(FILES ${KOLVANT_CONFIG_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/kolvant COMPONENT game)

# Desktop entry and icons.
install(FILES ${KOLVANT_PACKAGING_DIR}/${KOLVANT_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${KOLVANT_PACKAGING_DIR}/${KOLVANT_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
set(KOLVANT_ICON_SIZES 32 48 64 128 256 512)
find_program(KOLVANT_RSVG_CONVERT rsvg-convert)
if(KOLVANT_RSVG_CONVERT)
  set(icon_pngs)
  foreach(size IN LISTS KOLVANT_ICON_SIZES)
    set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/${KOLVANT_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${KOLVANT_RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
        ${KOLVANT_PACKAGING_DIR}/${KOLVANT_APP_ID}.svg
      DEPENDS ${KOLVANT_PACKAGING_DIR}/${KOLVANT_APP_ID}.svg
      COMMENT "Drawing the ${size}px icon")
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      COMPONENT game)
  endforeach()
  add_custom_target(kolvant_icons ALL DEPENDS ${icon_pngs})
else()
  message(WARNING "rsvg-convert not found (librsvg2-bin): only the scalable icon is installed")
endif()

# AppStream metadata. Its screenshots are the game's own, taken by the build (a run in play by
# the bot, and the menu); a release publishes them under KOLVANT_SCREENSHOT_URL, where software
# centres fetch them.
set(KOLVANT_SCREENSHOT_WIDTH 540)
set(KOLVANT_SCREENSHOT_HEIGHT 1170)
set(KOLVANT_SCREENSHOT_DIR ${PROJECT_BINARY_DIR}/appstream/screenshots)
set(KOLVANT_SCREENSHOT_URL "https://kolvant.local/screenshots/${PROJECT_VERSION}"
  CACHE STRING "Where the release publishes the build's screenshots (AppStream)")
set(KOLVANT_METAINFO ${PROJECT_BINARY_DIR}/appstream/${KOLVANT_APP_ID}.metainfo.xml)
configure_file(${KOLVANT_PACKAGING_DIR}/${KOLVANT_APP_ID}.metainfo.xml.in ${KOLVANT_METAINFO} @ONLY)
install(FILES ${KOLVANT_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
if(TARGET kolvant)
  # Seeded runs in a data folder of their own: the same pictures every build.
  set(shots)
  foreach(shot "play;--autoplay;--frames;600" "menu;--frames;150")
    list(POP_FRONT shot name)
    set(png ${KOLVANT_SCREENSHOT_DIR}/${KOLVANT_APP_ID}-${name}.png)
    set(data ${PROJECT_BINARY_DIR}/appstream/data-${name})
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${data}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${data} ${KOLVANT_SCREENSHOT_DIR}
      # Quiet unless it fails: then the game's log tells why.
      COMMAND sh -c "\"$0\" \"$@\" >\"${data}.log\" 2>&1 || { cat \"${data}.log\"; exit 1; }"
        $<TARGET_FILE:kolvant> --headless --seed 1 ${shot}
        --window ${KOLVANT_SCREENSHOT_WIDTH}x${KOLVANT_SCREENSHOT_HEIGHT}
        --data-dir ${data} --screenshot ${png}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${data} ${data}.log
      DEPENDS kolvant ${KOLVANT_CONFIG_FILES}
      COMMENT "Taking the AppStream screenshot of the ${name}"
      VERBATIM)
    list(APPEND shots ${png})
  endforeach()
  add_custom_target(kolvant_screenshots ALL DEPENDS ${shots})
endif()

# The server, when it is part of the build: its program, and a system service that keeps its
# store and signing key in a state folder owned by a service user.
set(KOLVANT_SERVER_STATE_DIR /var/lib/kolvant-server)
if(TARGET kolvant-server)
  install(TARGETS kolvant-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  # The unit names the program by the prefix it is installed under (CPack's /usr, or --prefix).
  set(unit ${PROJECT_BINARY_DIR}/systemd/kolvant-server.service)
  install(CODE "
    set(KOLVANT_SERVER_BIN \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kolvant-server\")
    set(KOLVANT_SERVER_STATE_DIR ${KOLVANT_SERVER_STATE_DIR})
    configure_file(${KOLVANT_PACKAGING_DIR}/kolvant-server.service.in ${unit} @ONLY)"
    COMPONENT server)
  install(FILES ${unit} DESTINATION lib/systemd/system COMPONENT server)
endif()
