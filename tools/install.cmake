# What `cmake --install` (and `make install PREFIX=...`) puts under the prefix:
# the show and the capture tool in bin/, their manual pages, the desktop entry,
# the icons, the AppStream entry and the copyright file in share/.
include(GNUInstallDirs)

# Who publishes the show and where; used by the AppStream entry and the package.
set(VORNAK_HOMEPAGE "https://vornak.example.org" CACHE STRING "The show's home page")
set(VORNAK_MAINTAINER "The VORNAK developers <maintainers@vornak.example.org>" CACHE STRING
    "Name and address of the package's maintainer")
set(VORNAK_APPSTREAM_ID "org.example.vornak" CACHE STRING "The AppStream component id (reverse DNS)")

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

# The vector source of the icon, for every other size.
install(FILES "${CMAKE_SOURCE_DIR}/resources/art/icon.svg"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME vornak.svg)

# The manual pages, compressed as Debian ships them (man reads them as they are).
set(VORNAK_MANUAL_PAGES vornak.6 vornak-capture.1)
foreach(page IN LISTS VORNAK_MANUAL_PAGES)
    string(REGEX REPLACE ".*\\." "" section "${page}")
    set(source "${CMAKE_SOURCE_DIR}/docs/man/${page}")
    set(compressed "${CMAKE_BINARY_DIR}/man/${page}.gz")
    add_custom_command(OUTPUT "${compressed}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/man"
        COMMAND sh -c "gzip -9 -n -c \"$1\" >\"$2\"" sh "${source}" "${compressed}"
        DEPENDS "${source}"
        VERBATIM)
    list(APPEND VORNAK_COMPRESSED_PAGES "${compressed}")
    install(FILES "${compressed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
endforeach()
add_custom_target(vornak-manual-pages ALL DEPENDS ${VORNAK_COMPRESSED_PAGES})

# The AppStream entry software centres read, named after its id.
configure_file("${CMAKE_SOURCE_DIR}/tools/package/vornak.metainfo.xml.in"
    "${CMAKE_BINARY_DIR}/package/${VORNAK_APPSTREAM_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/package/${VORNAK_APPSTREAM_ID}.metainfo.xml"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# Every licence the programs run under: ours, the track's sound font's and the
# libraries'.
install(FILES "${CMAKE_SOURCE_DIR}/tools/package/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
