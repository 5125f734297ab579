# comlink_install_moved_headers(<include dir> <component or ""> <old>=<new>...)
# Installs, at each header's earlier place under <include dir>/platform, a header that includes it
# from where it is now, so programs that include the earlier path still build.
function(comlink_install_moved_headers include_dir component)
    set(component_args)
    if(component)
        set(component_args COMPONENT ${component})
    endif()
    foreach(entry ${ARGN})
        string(REPLACE "=" ";" pair ${entry})
        list(GET pair 0 old)
        list(GET pair 1 new)
        set(forward ${PROJECT_BINARY_DIR}/moved-headers/platform/${old})
        file(WRITE ${forward}.new
             "// Kept for programs that include this path: the header is platform/${new}.\n"
             "#pragma once\n\n#include \"platform/${new}\"\n")
        # Written only when it changes, so the install step does not rebuild for nothing.
        file(COPY_FILE ${forward}.new ${forward} ONLY_IF_DIFFERENT)
        get_filename_component(folder ${old} DIRECTORY)
        install(FILES ${forward} DESTINATION ${include_dir}/platform/${folder} ${component_args})
    endforeach()
endfunction()
