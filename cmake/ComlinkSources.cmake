# The files of COMLINK, for the Linux build, the Windows build and the install: the library's
# sources and its public headers in CPP_ALL/ (the platform headers installed with them are
# listed in cmake/ComlinkInstall.cmake). Paths are absolute.
set(COMLINK_SOURCES)
foreach(file
        COMLINK.cpp
        HandshakeState.cpp
        LineSettings.cpp
        PortLink.cpp
        Win32ComPort_errors.cpp
        Win32ComPort_lifecycle.cpp
        Win32ComPort_line.cpp
        Win32ComPort_report.cpp
        Win32ComPort_transfer.cpp)
    list(APPEND COMLINK_SOURCES ${PROJECT_SOURCE_DIR}/CPP_ALL/${file})
endforeach()

set(COMLINK_HEADERS)
foreach(file
        COMLINK.h
        ComLinkCodes.h
        HandshakeState.h
        InputWait.h
        LineSettings.h
        PortLink.h
        Win32ComPort.h)
    list(APPEND COMLINK_HEADERS ${PROJECT_SOURCE_DIR}/CPP_ALL/${file})
endforeach()

