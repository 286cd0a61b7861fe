# Writes a module-definition file whose exports are the decorated names of the
# entry list, so the export directory comes from the same rows as the code.
# The linker orders the name table by byte value and numbers the ordinals
# from 1 in that order.
#
#   glide_write_def(<output> <library name> OMIT <function names...> EXTRA <export lines...>)
function(glide_write_def output library)
    cmake_parse_arguments(DEF "" "" "OMIT;EXTRA" ${ARGN})
    file(STRINGS "${GLIDE_ENTRY_LIST}" rows REGEX "^GLIDE_ENTRY\\(")
    set(text "LIBRARY \"${library}\"\nEXPORTS\n")
    foreach(row IN LISTS rows)
        string(REGEX MATCH "^GLIDE_ENTRY\\( *[0-9]+, *([A-Za-z0-9_]+), *([0-9]+)," _ "${row}")
        set(name "${CMAKE_MATCH_1}")
        set(bytes "${CMAKE_MATCH_2}")
        if(name STREQUAL "" OR bytes STREQUAL "")
            message(FATAL_ERROR "unreadable entry row: ${row}")
        endif()
        if(NOT name IN_LIST DEF_OMIT)
            string(APPEND text "    _${name}@${bytes}\n")
        endif()
    endforeach()
    foreach(line IN LISTS DEF_EXTRA)
        string(APPEND text "    ${line}\n")
    endforeach()
    file(CONFIGURE OUTPUT "${output}" CONTENT "${text}" @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${GLIDE_ENTRY_LIST}")
endfunction()
