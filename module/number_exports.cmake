# cmake -DROWS=<preprocessed .def> -DOUTPUT=<.def> -P number_exports.cmake
# Gives the export rows of a preprocessed module-definition file their
# explicit ordinals: group 1 first, then group 2, each in the byte order of
# the names (the order of the export name table), numbered from 1. The
# linker numbers rows without an ordinal only over all names together, which
# would move the ordinals of the older rows once newer ones sort among them.
# Every other line is kept where it is; the numbered rows stand where the
# first row stood.
cmake_minimum_required(VERSION 3.20)
file(STRINGS "${ROWS}" lines)
set(kept)
set(group1)
set(group2)
set(rowsAt -1)
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) GLIDE_ORDINAL_GROUP ([12])$")
        list(APPEND group${CMAKE_MATCH_2} "${CMAKE_MATCH_1}")
        if(rowsAt EQUAL -1)
            list(LENGTH kept rowsAt)
            list(APPEND kept "<numbered rows>")
        endif()
    elseif(line MATCHES "GLIDE_ORDINAL_GROUP")
        message(FATAL_ERROR "unreadable export row: ${line}")
    else()
        list(APPEND kept "${line}")
    endif()
endforeach()
list(SORT group1 COMPARE STRING CASE SENSITIVE)
list(SORT group2 COMPARE STRING CASE SENSITIVE)
set(numbered "")
set(ordinal 0)
foreach(name IN LISTS group1 group2)
    math(EXPR ordinal "${ordinal} + 1")
    string(APPEND numbered "${name} @${ordinal}\n")
endforeach()
set(text "")
foreach(line IN LISTS kept)
    if(line STREQUAL "<numbered rows>")
        string(APPEND text "${numbered}")
    else()
        string(APPEND text "${line}\n")
    endif()
endforeach()
file(WRITE "${OUTPUT}" "${text}")
