# glide_export_def(<output> <template> [OMIT <function names...>])
# Runs a module-definition template through the C preprocessor, which expands
# the entry list's rows into export lines, so the export directory comes from
# the same rows as the code. OMIT leaves the named entries out.
function(glide_export_def output template)
    cmake_parse_arguments(DEF "" "" "OMIT" ${ARGN})
    set(omitted)
    foreach(name IN LISTS DEF_OMIT)
        list(APPEND omitted "-DGLIDE_OMIT_${name}=~,1")
    endforeach()
    add_custom_command(OUTPUT "${output}"
        COMMAND "${CMAKE_C_COMPILER}" -E -P -x c
                "-I${CMAKE_SOURCE_DIR}/glide" "-I${CMAKE_SOURCE_DIR}/module" ${omitted}
                "${template}" -o "${output}"
        DEPENDS "${template}" "${CMAKE_SOURCE_DIR}/module/export_rows.inc" "${CMAKE_SOURCE_DIR}/glide/entry_list.inc"
        COMMENT "Expanding the entry list into ${output}"
        VERBATIM)
endfunction()
