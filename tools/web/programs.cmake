# The browser's program, after the layers: the show compiled to WebAssembly,
# its page, and the tests that drive them in Chromium (programs/web/).
add_subdirectory(programs/web)
