# The display on Wayland itself (frame/display_wayland.cpp): libwayland-client
# and the presentation-time protocol's client code, generated from the
# system's wayland-protocols. Appends to the frame layer's files and libraries.
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
set(VORNAK_PRESENTATION_XML "${WAYLAND_PROTOCOLS_DIR}/stable/presentation-time/presentation-time.xml")
set(VORNAK_PROTOCOL_DIR "${CMAKE_BINARY_DIR}/generated/wayland")
add_custom_command(
    OUTPUT "${VORNAK_PROTOCOL_DIR}/presentation-time-client-protocol.h" "${VORNAK_PROTOCOL_DIR}/presentation-time-protocol.c"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VORNAK_PROTOCOL_DIR}"
    COMMAND ${WAYLAND_SCANNER} client-header "${VORNAK_PRESENTATION_XML}" "${VORNAK_PROTOCOL_DIR}/presentation-time-client-protocol.h"
    COMMAND ${WAYLAND_SCANNER} private-code "${VORNAK_PRESENTATION_XML}" "${VORNAK_PROTOCOL_DIR}/presentation-time-protocol.c"
    DEPENDS "${VORNAK_PRESENTATION_XML}")
add_library(vornak_wayland_protocols STATIC
    "${VORNAK_PROTOCOL_DIR}/presentation-time-protocol.c" "${VORNAK_PROTOCOL_DIR}/presentation-time-client-protocol.h")
target_include_directories(vornak_wayland_protocols PUBLIC "${VORNAK_PROTOCOL_DIR}")
target_link_libraries(vornak_wayland_protocols PUBLIC PkgConfig::WAYLAND)
list(APPEND VORNAK_FRAME_FILES frame/display_wayland.cpp)
list(APPEND VORNAK_FRAME_LIBRARIES vornak_wayland_protocols ${CMAKE_DL_LIBS})
