# The show's program on the desktop (Linux and Windows), and its command line:
# its options, --help and --version (with the versions of the libraries it
# runs on).
add_library(vornak_command_line STATIC
    programs/vornak/command_line.cpp
    programs/vornak/options.cpp
    programs/vornak/version.cpp
)
target_include_directories(vornak_command_line PUBLIC "${CMAKE_SOURCE_DIR}")
target_compile_definitions(vornak_command_line PRIVATE VORNAK_VERSION="${PROJECT_VERSION}")
target_link_libraries(vornak_command_line PUBLIC vornak_media PkgConfig::SDL PkgConfig::VORBIS_CODEC)

add_executable(vornak programs/vornak/main.cpp)
target_link_libraries(vornak PRIVATE vornak_show vornak_resource_store vornak_command_line)
