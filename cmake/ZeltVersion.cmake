# zelt_version: an interface target whose header zelt_version.h gives the project's version,
# for the programs' --version.
configure_file(${CMAKE_CURRENT_LIST_DIR}/zelt_version.h.in
               ${PROJECT_BINARY_DIR}/generated/version/zelt_version.h @ONLY)
add_library(zelt_version INTERFACE)
target_include_directories(zelt_version INTERFACE ${PROJECT_BINARY_DIR}/generated/version)
