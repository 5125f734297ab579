# CPack post-build script: makes each -dbgsym package (.ddeb) of CPack 3.25 a sound Debian
# package with packaging/deb/dbgsym.sh: md5sums with paths inside the package, debug files
# not executable, the copyright and changelog in its share/doc folder.
set(ddebs)
foreach(file IN LISTS CPACK_PACKAGE_FILES)
    if(file MATCHES "\\.ddeb$")
        list(APPEND ddebs ${file})
    endif()
endforeach()
if(ddebs)
    execute_process(
        COMMAND sh ${CPACK_ZELT_DBGSYM_SCRIPT} ${ddebs}
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dbgsym.sh failed (${status})")
    endif()
endif()
