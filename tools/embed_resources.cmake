# Turns the RCDATA lines of a resource script into an assembly file that pulls
# each file into the executable with .incbin, and a C++ table of name -> bytes.
#
#   embed_resources(RC_FILE OUT_DIR SOURCES_VAR)
#
# SOURCES_VAR receives the two generated sources. The script is read again when
# it changes, and the assembly is rebuilt when any embedded file changes.
# WebAssembly objects (the browser build) want each entry in a data section of
# its own, with its size (so there, any embedded file changing reconfigures).
function(embed_resources rc_file out_dir sources_var)
    get_filename_component(rc_dir "${rc_file}" DIRECTORY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${rc_file}")
    file(STRINGS "${rc_file}" lines REGEX "^[A-Za-z0-9_]+[ \t]+RCDATA[ \t]+\"[^\"]+\"")

    set(asm "/* Generated from ${rc_file}; do not edit. */\n")
    if(NOT EMSCRIPTEN)
        string(APPEND asm "\t.section .rodata\n")
    endif()
    set(table "// Generated from ${rc_file}; do not edit.\n#include \"platform/embedded_resources.h\"\n\n")
    set(entries "")
    set(files "")
    foreach(line IN LISTS lines)
        string(REGEX MATCH "^([A-Za-z0-9_]+)[ \t]+RCDATA[ \t]+\"([^\"]+)\"" _ "${line}")
        set(name "${CMAKE_MATCH_1}")
        set(path "${rc_dir}/${CMAKE_MATCH_2}")
        if(NOT EXISTS "${path}")
            message(FATAL_ERROR "${rc_file}: ${name} names ${path}, which does not exist")
        endif()
        list(APPEND files "${path}")
        if(EMSCRIPTEN)
            file(SIZE "${path}" size)
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")  # its size is in the text
            string(APPEND asm "\t.section .rodata.res_${name},\"\",@\n\t.p2align 4\n")
            string(APPEND asm "\t.globl res_${name}\nres_${name}:\n\t.incbin \"${path}\"\n\t.size res_${name}, ${size}\n")
            string(APPEND asm "\t.globl res_${name}_end\nres_${name}_end:\n\t.size res_${name}_end, 0\n")
        else()
            string(APPEND asm "\t.balign 16\n\t.global res_${name}\nres_${name}:\n\t.incbin \"${path}\"\n")
            string(APPEND asm "\t.global res_${name}_end\nres_${name}_end:\n")
        endif()
        string(APPEND table "extern \"C\" const unsigned char res_${name}[], res_${name}_end[];\n")
        string(APPEND entries "    {\"${name}\", res_${name}, static_cast<size_t>(res_${name}_end - res_${name})},\n")
    endforeach()
    if(NOT EMSCRIPTEN)
        string(APPEND asm "\t.section .note.GNU-stack,\"\",@progbits\n")
    endif()
    string(APPEND table "\nconst ResourceEntry EmbeddedResources[] = {\n${entries}    {nullptr, nullptr, 0},\n};\n")

    file(MAKE_DIRECTORY "${out_dir}")
    file(CONFIGURE OUTPUT "${out_dir}/embedded_resources.S" CONTENT "${asm}" @ONLY)
    file(CONFIGURE OUTPUT "${out_dir}/embedded_resources.cpp" CONTENT "${table}" @ONLY)
    set_source_files_properties("${out_dir}/embedded_resources.S" PROPERTIES OBJECT_DEPENDS "${files}")
    set(${sources_var} "${out_dir}/embedded_resources.S" "${out_dir}/embedded_resources.cpp" PARENT_SCOPE)
endfunction()

# The embedded resource store: the table of resources/resources.rc
# (vornak_embedded_table) and the calls over it (vornak_resource_store, an
# object library, so that its calls resolve wherever the loaders sit on the
# link line). EMBEDDED_CALLS_SOURCE names the calls' source, for programs
# that link another store over the same table (the tests' fault-injecting
# one, the fuzzers').
macro(embedded_resource_store)
    embed_resources("${CMAKE_SOURCE_DIR}/resources/resources.rc" "${CMAKE_BINARY_DIR}/generated" EMBEDDED_SOURCES)
    add_library(vornak_embedded_table STATIC ${EMBEDDED_SOURCES})
    target_include_directories(vornak_embedded_table PUBLIC "${CMAKE_SOURCE_DIR}")
    set(EMBEDDED_CALLS_SOURCE "${CMAKE_SOURCE_DIR}/platform/embedded_resources.cpp")
    add_library(vornak_resource_store OBJECT platform/resource_store_embedded.cpp ${EMBEDDED_CALLS_SOURCE})
    target_link_libraries(vornak_resource_store PUBLIC vornak_embedded_table)
endmacro()
