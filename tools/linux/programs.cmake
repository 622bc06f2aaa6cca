# The Linux programs, after the layers: the show, the capture tool, the
# tests, the benchmarks, fuzzing, install and the Debian package.
include(programs/vornak/vornak.cmake)

# The capture tool, the tests and the benchmarks build where their libraries
# are installed (`make test` installs them); the show alone needs none of them,
# so that `make run` installs and builds only what the show needs.
find_package(PNG QUIET)
find_package(GTest QUIET)
find_package(benchmark QUIET)

# The process harness shared by the tests and the benchmarks.
add_subdirectory(harness)

if(GTest_FOUND AND PNG_FOUND)
    add_subdirectory(tests)
else()
    message(STATUS "Tests left out: GoogleTest or libpng is not installed (sh tools/setup.sh test)")
endif()
if(PNG_FOUND)
    add_subdirectory(programs/capture)
endif()
include(tools/install.cmake)
include(tools/package.cmake)
if(VORNAK_FUZZ)
    add_subdirectory(fuzz)
endif()
if(benchmark_FOUND AND PNG_FOUND)
    add_subdirectory(bench)
endif()
