# zelt_add_man_page(<source> [COMPONENT <component>])
# Builds a manual page from <source>, named <program>.<section>.scd (scdoc) or
# <program>.<section> (roff), into <build>/man/<program>.<section>.gz and installs it in
# share/man/man<section> with the component (default: gui). The target <program> must exist
# already: building it builds its page too, so an install straight after building the program
# has it.
find_program(ZELT_SCDOC scdoc)
find_program(ZELT_GZIP gzip REQUIRED)

function(zelt_add_man_page source)
    cmake_parse_arguments(ARG "" "COMPONENT" "" ${ARGN})
    if(NOT ARG_COMPONENT)
        set(ARG_COMPONENT gui)
    endif()
    get_filename_component(file ${source} NAME)
    string(REGEX REPLACE "\\.scd$" "" page ${file})
    if(NOT page MATCHES "^(.+)\\.([1-9])$")
        message(FATAL_ERROR "zelt_add_man_page: ${file} is not named <program>.<section>[.scd]")
    endif()
    set(program ${CMAKE_MATCH_1})
    set(section ${CMAKE_MATCH_2})
    set(output ${PROJECT_BINARY_DIR}/man/${page}.gz)

    if(file MATCHES "\\.scd$")
        if(NOT ZELT_SCDOC)
            message(FATAL_ERROR "The manual pages need scdoc: sudo apt-get install scdoc")
        endif()
        set(render "${ZELT_SCDOC} < ${source}")
    else()
        set(render "cat ${source}")
    endif()
    # gzip -n: no name or time stamp inside, so the page is the same from build to build.
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND sh -c "${render} | ${ZELT_GZIP} -9n > ${output}.part && mv ${output}.part ${output}"
        DEPENDS ${source}
        COMMENT "Writing the manual page ${page}"
        VERBATIM)
    add_custom_target(man_${program}_${section} ALL DEPENDS ${output})
    add_dependencies(${program} man_${program}_${section})
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
            COMPONENT ${ARG_COMPONENT})
endfunction()
