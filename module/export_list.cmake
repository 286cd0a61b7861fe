# glide_export_def(<output> <template> [OMIT <function names...>] [OMIT_KIND <handlings...>])
# Runs a module-definition template through the C preprocessor, which expands
# the entry list's rows into export rows, so the export directory comes from
# the same rows as the code; number_exports.cmake then gives the rows their
# ordinals. OMIT leaves the named entries out, OMIT_KIND every row of a
# handling (e.g. Optional).
function(glide_export_def output template)
    cmake_parse_arguments(DEF "" "" "OMIT;OMIT_KIND" ${ARGN})
    set(omitted)
    foreach(name IN LISTS DEF_OMIT)
        list(APPEND omitted "-DGLIDE_OMIT_${name}=~,1")
    endforeach()
    foreach(kind IN LISTS DEF_OMIT_KIND)
        list(APPEND omitted "-DGLIDE_OMIT_KIND_${kind}=~,1")
    endforeach()
    add_custom_command(OUTPUT "${output}"
        COMMAND "${CMAKE_C_COMPILER}" -E -P -x c
                "-I${CMAKE_SOURCE_DIR}/glide" "-I${CMAKE_SOURCE_DIR}/module" ${omitted}
                "${template}" -o "${output}.rows"
        COMMAND "${CMAKE_COMMAND}" "-DROWS=${output}.rows" "-DOUTPUT=${output}"
                -P "${CMAKE_SOURCE_DIR}/module/number_exports.cmake"
        DEPENDS "${template}" "${CMAKE_SOURCE_DIR}/module/export_rows.inc" "${CMAKE_SOURCE_DIR}/glide/entry_list.inc"
                "${CMAKE_SOURCE_DIR}/module/number_exports.cmake"
        COMMENT "Expanding the entry list into ${output}"
        VERBATIM)
endfunction()
