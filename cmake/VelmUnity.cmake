# Unity builds: each target's sources are compiled in batches of VELM_UNITY_BATCH, one translation
# unit per batch, so the headers, inline functions and templates they share are compiled once per
# batch instead of once per source.
# A source whose file-local names clash with a neighbour's (two helpers of the same name in
# anonymous namespaces, say) is listed in VELM_UNITY_ALONE and compiled on its own.
# -DVELM_UNITY_BUILD=OFF compiles every source on its own.
option(VELM_UNITY_BUILD "Compile each target's sources in batches" ON)
set(VELM_UNITY_BATCH 8)
set(CMAKE_UNITY_BUILD ${VELM_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VELM_UNITY_BATCH})

include(${CMAKE_CURRENT_LIST_DIR}/VelmUnityAlone.cmake)

# Marks the sources of VELM_UNITY_ALONE in every target below <dir> that compiles them (the
# targets found as VelmPrecompile.cmake finds them; call after including it).
function(velm_unity_exclusions dir)
    if(NOT VELM_UNITY_BUILD)
        return()
    endif()
    list(TRANSFORM VELM_UNITY_ALONE PREPEND ${CMAKE_SOURCE_DIR}/)
    _velm_pch_targets(${dir} targets)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
            if(path IN_LIST VELM_UNITY_ALONE)
                set_source_files_properties(${path} TARGET_DIRECTORY ${target}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endforeach()
endfunction()
