# Fails when a source file includes a header of a higher layer, or a product
# file includes anything but the product's layers (test code, the harness,
# the benchmarks). The layers, lowest first: platform -> media -> frame ->
# show -> programs; each folder may include its own layer and those below it.
#
#   cmake -DROOT=<tree> -P tools/check_layers.cmake
set(LAYERS platform media frame show programs)
if(NOT ROOT)
    message(FATAL_ERROR "ROOT is not set")
endif()

set(violations "")
list(LENGTH LAYERS layerCount)
math(EXPR lastLayer "${layerCount} - 1")
foreach(rank RANGE ${lastLayer})
    list(GET LAYERS ${rank} layer)
    file(GLOB_RECURSE sources "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.c")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
        foreach(line IN LISTS includes)
            string(REGEX MATCH "\"([a-z_]+)/" _ "${line}")
            list(FIND LAYERS "${CMAKE_MATCH_1}" includedRank)
            if(includedRank EQUAL -1 OR includedRank GREATER rank)
                file(RELATIVE_PATH where "${ROOT}" "${source}")
                string(STRIP "${line}" line)
                list(APPEND violations "${where}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "includes that run from a lower layer to a higher one, or out of the product:\n  ${text}")
endif()
message(STATUS "every include runs down the layers: ${LAYERS}")
