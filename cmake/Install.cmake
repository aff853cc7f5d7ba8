# The installed tree: programs in bin/, the shipped settings and templates in share/kolvant/,
# the desktop entry, icons and AppStream metadata where desktops look for them. The build tree
# stages the same share/kolvant/ so a program run from it finds its files the same way.
include(GNUInstallDirs)

set(KOLVANT_APP_ID org.kolvant.Kolvant)
set(KOLVANT_HOMEPAGE "https://kolvant.local/" CACHE STRING "The game's web page (AppStream)")
set(KOLVANT_RELEASE_DATE 2026-12-24)
set(KOLVANT_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# Shipped settings and templates. Fonts are the system's (fonts-dejavu-core).
set(KOLVANT_STAGED_DATA_DIR ${PROJECT_BINARY_DIR}/share/kolvant)
file(GLOB KOLVANT_CONFIG_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/config/*)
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

# AppStream metadata. Its screenshot is the game's own, taken by the build; a release publishes
# the picture at KOLVANT_SCREENSHOT_URL, where software centres fetch it.
set(KOLVANT_SCREENSHOT_WIDTH 540)
set(KOLVANT_SCREENSHOT_HEIGHT 1170)
set(KOLVANT_SCREENSHOT_FILE ${PROJECT_BINARY_DIR}/appstream/screenshots/${KOLVANT_APP_ID}-1.png)
set(KOLVANT_SCREENSHOT_URL
  "https://kolvant.local/screenshots/${PROJECT_VERSION}/${KOLVANT_APP_ID}-1.png"
  CACHE STRING "Where the release publishes the build's screenshot (AppStream)")
set(KOLVANT_METAINFO ${PROJECT_BINARY_DIR}/appstream/${KOLVANT_APP_ID}.metainfo.xml)
configure_file(${KOLVANT_PACKAGING_DIR}/${KOLVANT_APP_ID}.metainfo.xml.in ${KOLVANT_METAINFO} @ONLY)
install(FILES ${KOLVANT_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
if(TARGET kolvant)
  # A seeded run, its own data folder, no network: the same picture every build.
  add_custom_command(OUTPUT ${KOLVANT_SCREENSHOT_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/appstream/data
    COMMAND $<TARGET_FILE:kolvant> --headless --offline --seed 1 --frames 150
      --window ${KOLVANT_SCREENSHOT_WIDTH}x${KOLVANT_SCREENSHOT_HEIGHT}
      --data-dir ${PROJECT_BINARY_DIR}/appstream/data --screenshot ${KOLVANT_SCREENSHOT_FILE}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/appstream/data
    DEPENDS kolvant ${KOLVANT_CONFIG_FILES}
    COMMENT "Taking the AppStream screenshot"
    VERBATIM)
  add_custom_target(kolvant_screenshot ALL DEPENDS ${KOLVANT_SCREENSHOT_FILE})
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
