# What `cmake --install` (and `make install PREFIX=...`) puts under the prefix:
# the show and the capture tool in bin/, the desktop entry and the icon in share/.
include(GNUInstallDirs)

install(TARGETS vornak RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
if(TARGET vornak-capture)
    install(TARGETS vornak-capture RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
install(FILES "${CMAKE_SOURCE_DIR}/tools/vornak.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

# The icon goes into the hicolor theme's folder for its size, read from the
# PNG header (width and height are the big-endian words at bytes 16 and 20).
# Until the picture exists there is no icon to install; a new file in the
# folder re-runs the configuration.
set(VORNAK_ICON "${CMAKE_SOURCE_DIR}/resources/images/vornak.png")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/images")
if(EXISTS "${VORNAK_ICON}")
    file(READ "${VORNAK_ICON}" VORNAK_ICON_HEADER LIMIT 24 HEX)
    string(SUBSTRING "${VORNAK_ICON_HEADER}" 32 8 VORNAK_ICON_WIDTH)
    string(SUBSTRING "${VORNAK_ICON_HEADER}" 40 8 VORNAK_ICON_HEIGHT)
    math(EXPR VORNAK_ICON_WIDTH "0x${VORNAK_ICON_WIDTH}")
    math(EXPR VORNAK_ICON_HEIGHT "0x${VORNAK_ICON_HEIGHT}")
    install(FILES "${VORNAK_ICON}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${VORNAK_ICON_WIDTH}x${VORNAK_ICON_HEIGHT}/apps")
endif()
