# zelt_test(<name> LABEL <component> SOURCES <files...> [LIBRARIES <libs...>] [ENVIRONMENT <k=v...>])
# One GoogleTest program, registered with ctest under its component label. With tests enabled
# GoogleTest and GoogleMock must be there: configure stops and says how to get them.
if(ZELT_BUILD_TESTS)
    find_package(GTest)
    if(NOT GTest_FOUND OR NOT TARGET GTest::gmock)
        message(FATAL_ERROR
            "The tests need GoogleTest and GoogleMock: sudo apt-get install libgtest-dev "
            "libgmock-dev (or configure with -DZELT_BUILD_TESTS=OFF to build without tests)")
    endif()
endif()

function(zelt_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    # Tests reach every header of the platform layer, not only what it exports.
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} zelt_platform_internals GTest::gmock
                                          GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT})
    if(ARG_ENVIRONMENT)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
endfunction()
