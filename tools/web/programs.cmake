# The browser's program, after the layers: the show compiled to WebAssembly,
# its page (programs/web/), and the tests that drive them in Chromium
# (tests/web/).
add_subdirectory(programs/web)
add_subdirectory(tests/web "${CMAKE_BINARY_DIR}/tests-web")
