# The installed COMLINK: libcomlink.so.1 and libcomlink.a, each carrying the platform code it
# stands on; the public headers under include/comlink/; the CMake package COMLINK (target
# COMLINK::comlink, the shared library, and COMLINK::comlink_static); comlink.pc; the licence, the
# README and the examples. Components: runtime (the shared library), dev (everything else).
include(CMakePackageConfigHelpers)

set(COMLINK_OBJECTS $<TARGET_OBJECTS:comlink>)
foreach(platform_target zelt_platform_win32 zelt_platform_port_info zelt_platform_com_map
                        zelt_platform_comm)
    list(APPEND COMLINK_OBJECTS $<TARGET_OBJECTS:${platform_target}>)
endforeach()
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

# The public headers: the library's, the Windows stand-ins they include, the COM map, the open
# report and the virtual device, each in its folder as the sources spell it.
set(COMLINK_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/comlink)
# COMLINK_HEADERS: cmake/ComlinkSources.cmake.
install(FILES ${COMLINK_HEADERS} DESTINATION ${COMLINK_INCLUDE_DIR} COMPONENT dev)
set(COMLINK_PLATFORM_HEADERS
    win32/windows.h
    win32/win_comm.h
    win32/win_errors.h
    win32/win_timing.h
    win32/win_types.h
    win32/win_user.h
    win32/clock.h
    port_info/open_report.h
    port_info/system_roots.h
    com_map/com_map.h
    comm/virtual_device.h
)
foreach(header ${COMLINK_PLATFORM_HEADERS})
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/platform/${header}
            DESTINATION ${COMLINK_INCLUDE_DIR}/platform/${folder} COMPONENT dev)
endforeach()
include(${PROJECT_SOURCE_DIR}/cmake/ComlinkMovedHeaders.cmake)
comlink_install_moved_headers(${COMLINK_INCLUDE_DIR} dev
    windows.h=win32/windows.h
    win_comm.h=win32/win_comm.h
    win_errors.h=win32/win_errors.h
    win_timing.h=win32/win_timing.h
    win_types.h=win32/win_types.h
    win_user.h=win32/win_user.h
    clock.h=win32/clock.h
    comm/com_map.h=com_map/com_map.h
    comm/open_report.h=port_info/open_report.h
    comm/system_roots.h=port_info/system_roots.h
)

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
