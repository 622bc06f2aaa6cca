# Writes the page around vornak.js and vornak.wasm in SITE: index.html from
# PAGE/index.html.in, page.js and page.css, and a gzip -9 copy of each of the
# five files (what the server sends to a browser that accepts gzip).
#   cmake -DPAGE=dir -DSITE=dir -P write_page.cmake
foreach(file page.js page.css)
    configure_file("${PAGE}/${file}" "${SITE}/${file}" COPYONLY)
endforeach()

# A file's version: the start of its hash, so that a browser never keeps an
# old copy of a file that changed.
function(version_of file var)
    file(SHA256 "${SITE}/${file}" hash)
    string(SUBSTRING "${hash}" 0 12 short)
    set(${var} "${short}" PARENT_SCOPE)
endfunction()
version_of(vornak.js VORNAK_JS_VERSION)
version_of(vornak.wasm VORNAK_WASM_VERSION)
version_of(page.js VORNAK_PAGE_JS_VERSION)
version_of(page.css VORNAK_PAGE_CSS_VERSION)
file(SIZE "${SITE}/vornak.wasm" VORNAK_WASM_BYTES)
configure_file("${PAGE}/index.html.in" "${SITE}/index.html" @ONLY)

foreach(file index.html page.js page.css vornak.js vornak.wasm)
    execute_process(COMMAND gzip -9 -n -f -k "${SITE}/${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip ${SITE}/${file} failed")
    endif()
endforeach()
