# The installed COMLINK: libcomlink.so.1 and libcomlink.a, each carrying the platform code it
# stands on; the public headers under include/comlink/; the CMake package COMLINK (target
# COMLINK::comlink, the shared library, and COMLINK::comlink_static); comlink.pc; the licence, the
# README and the examples. Components: runtime (the shared library), dev (everything else).
include(CMakePackageConfigHelpers)

set(COMLINK_OBJECTS $<TARGET_OBJECTS:comlink> $<TARGET_OBJECTS:zelt_platform>)
add_library(comlink_shared SHARED ${COMLINK_OBJECTS})
add_library(comlink_static STATIC ${COMLINK_OBJECTS})
set_target_properties(comlink_shared PROPERTIES
    OUTPUT_NAME comlink
    EXPORT_NAME comlink
    VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set_target_properties(comlink_static PROPERTIES
    OUTPUT_NAME comlink
    EXPORT_NAME comlink_static
    ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
# A program includes <comlink/COMLINK.h>; the headers include one another as "platform/...".
foreach(target comlink_shared comlink_static)
    target_include_directories(${target} INTERFACE
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/comlink>)
    target_compile_features(${target} INTERFACE cxx_std_17)
endforeach()

install(TARGETS comlink_shared EXPORT COMLINKTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
install(TARGETS comlink_static EXPORT COMLINKTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)

# The public headers: the library's, the Windows stand-ins they include, and of the
# communications layer the COM map, the open report and the virtual device.
set(COMLINK_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/comlink)
# COMLINK_HEADERS and COMLINK_PLATFORM_HEADERS: cmake/ComlinkSources.cmake.
install(FILES ${COMLINK_HEADERS} DESTINATION ${COMLINK_INCLUDE_DIR} COMPONENT dev)
install(FILES ${COMLINK_PLATFORM_HEADERS} DESTINATION ${COMLINK_INCLUDE_DIR}/platform
        COMPONENT dev)
install(FILES
            ${PROJECT_SOURCE_DIR}/platform/comm/com_map.h
            ${PROJECT_SOURCE_DIR}/platform/comm/open_report.h
            ${PROJECT_SOURCE_DIR}/platform/comm/system_roots.h
            ${PROJECT_SOURCE_DIR}/platform/comm/virtual_device.h
        DESTINATION ${COMLINK_INCLUDE_DIR}/platform/comm COMPONENT dev)

set(COMLINK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/COMLINK)
install(EXPORT COMLINKTargets NAMESPACE COMLINK:: DESTINATION ${COMLINK_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/COMLINKConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/COMLINKConfig.cmake INSTALL_DESTINATION ${COMLINK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/COMLINKConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/COMLINKConfig.cmake
              ${PROJECT_BINARY_DIR}/package/COMLINKConfigVersion.cmake
        DESTINATION ${COMLINK_CMAKE_DIR} COMPONENT dev)

# pkg-config: `cmake --install` writes a file that finds the prefix from its own place, so an
# installed tree can move; the Debian package (CPack sets COMLINK_PC_FOR_PACKAGE) says
# prefix=/usr, as Debian's own .pc files do.
file(RELATIVE_PATH COMLINK_PC_UP ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" COMLINK_PC_UP "${COMLINK_PC_UP}")
set(COMLINK_PC_PREFIX "\${pcfiledir}/${COMLINK_PC_UP}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/comlink.pc.in ${PROJECT_BINARY_DIR}/package/comlink.pc
               @ONLY)
set(COMLINK_PC_PREFIX /usr)
configure_file(${PROJECT_SOURCE_DIR}/cmake/comlink.pc.in
               ${PROJECT_BINARY_DIR}/package/deb/comlink.pc @ONLY)
install(CODE "
    if(COMLINK_PC_FOR_PACKAGE)
        set(comlink_pc \"${PROJECT_BINARY_DIR}/package/deb/comlink.pc\")
    else()
        set(comlink_pc \"${PROJECT_BINARY_DIR}/package/comlink.pc\")
    endif()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\"
         TYPE FILE FILES \"\${comlink_pc}\")
    " COMPONENT dev)

set(COMLINK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/libcomlink-dev)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${COMLINK_DOC_DIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${COMLINK_DOC_DIR}/examples
        COMPONENT dev)
