# The zip for Windows users (tools/windows/package.sh): vornak-windows.zip in
# the build folder, from `make windows-package`.
add_custom_target(windows-package
    COMMAND sh "${CMAKE_SOURCE_DIR}/tools/windows/package.sh" "${CMAKE_BINARY_DIR}" "${VORNAK_WINDOWS_DEPS}"
        "${PROJECT_VERSION}" "${VORNAK_RELEASE_DATE}"
    DEPENDS vornak vornak-sdl-dll
    BYPRODUCTS "${CMAKE_BINARY_DIR}/vornak-windows.zip"
    VERBATIM)
