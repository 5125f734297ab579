# COMLINK alone for Windows (CMAKE_SYSTEM_NAME Windows, cmake/toolchains/mingw-w64-*.cmake), over
# the system's Windows API: the static library libcomlink.a, the DLL comlink.dll with its import
# library libcomlink.dll.a, the headers, the CMake package COMLINK and a ZIP of them
# (cpack -G ZIP). Nothing of the Linux stand-ins, the dialog layer or the tools. With
# ZELT_BUILD_TESTS, also the program the Wine tests run (tests/windows/port_sequence.cpp).
option(ZELT_BUILD_TESTS "Build the program the Wine tests run" ON)
add_compile_options(-Wall -Wextra -Wpedantic -Werror)

include(${PROJECT_SOURCE_DIR}/cmake/ComlinkSources.cmake)
add_library(comlink_objects OBJECT ${COMLINK_SOURCES}
            ${PROJECT_SOURCE_DIR}/platform/win32/wait_comm_input.cpp)
target_include_directories(comlink_objects PUBLIC ${PROJECT_SOURCE_DIR}
                           ${PROJECT_SOURCE_DIR}/CPP_ALL)
target_compile_definitions(comlink_objects PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX STRICT)

add_library(comlink_shared SHARED $<TARGET_OBJECTS:comlink_objects>)
add_library(comlink_static STATIC $<TARGET_OBJECTS:comlink_objects>)
# comlink.dll carries its C++ runtime, so it needs no DLL beside it but the system's.
set_target_properties(comlink_shared PROPERTIES
    OUTPUT_NAME comlink
    PREFIX ""
    IMPORT_PREFIX lib
    EXPORT_NAME comlink
    VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
# Only the library's own symbols are exported, none of the runtime it carries.
target_link_options(comlink_shared PRIVATE -static-libgcc -static-libstdc++ -Wl,--exclude-libs,ALL)
target_link_libraries(comlink_shared PRIVATE shlwapi)
set_target_properties(comlink_static PROPERTIES OUTPUT_NAME comlink EXPORT_NAME comlink_static)
target_link_libraries(comlink_static PUBLIC shlwapi)
foreach(target comlink_shared comlink_static)
    target_include_directories(${target} INTERFACE
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/CPP_ALL>
        $<INSTALL_INTERFACE:include>
        $<INSTALL_INTERFACE:include/comlink>)
    target_compile_features(${target} INTERFACE cxx_std_17)
endforeach()

install(TARGETS comlink_shared comlink_static EXPORT COMLINKTargets
        RUNTIME DESTINATION bin
        LIBRARY DESTINATION lib
        ARCHIVE DESTINATION lib)
install(FILES ${COMLINK_HEADERS} DESTINATION include/comlink)
install(FILES ${PROJECT_SOURCE_DIR}/platform/win32/windows.h
        DESTINATION include/comlink/platform/win32)
include(${PROJECT_SOURCE_DIR}/cmake/ComlinkMovedHeaders.cmake)
comlink_install_moved_headers(include/comlink "" windows.h=win32/windows.h)

include(CMakePackageConfigHelpers)
set(COMLINK_CMAKE_DIR lib/cmake/COMLINK)
install(EXPORT COMLINKTargets NAMESPACE COMLINK:: DESTINATION ${COMLINK_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/COMLINKConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/COMLINKConfig.cmake INSTALL_DESTINATION ${COMLINK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/COMLINKConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/COMLINKConfig.cmake
              ${PROJECT_BINARY_DIR}/package/COMLINKConfigVersion.cmake
        DESTINATION ${COMLINK_CMAKE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

if(ZELT_BUILD_TESTS)
    add_executable(comlink_port_sequence ${PROJECT_SOURCE_DIR}/tests/windows/port_sequence.cpp)
    target_link_libraries(comlink_port_sequence PRIVATE comlink_static)
    target_link_options(comlink_port_sequence PRIVATE -static-libgcc -static-libstdc++)
endif()

# comlink-<version>-win64.zip or -win32.zip.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_SYSTEM_NAME win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME comlink)
set(CPACK_PACKAGE_VENDOR "The Zelt GUI developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
include(CPack)
