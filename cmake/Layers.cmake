# brackwood_precompile(<name> HEADERS ... LINKS ...): third-party headers, compiled once for several targets.
function(brackwood_precompile name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS;LINKS")
    file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/empty.cpp" CONTENT "// A target needs a source.\n")
    add_library(${name} OBJECT "${CMAKE_BINARY_DIR}/empty.cpp")
    target_link_libraries(${name} PRIVATE ${arg_LINKS})
    target_precompile_headers(${name} PRIVATE ${arg_HEADERS})
endfunction()

# brackwood_layer(<name> FOLDER <folder> PRECOMPILED <name> [EXCEPT <regex>] LINKS ...): every source under the folder
# as one static library. A layer links only those below it.
function(brackwood_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;PRECOMPILED;EXCEPT" "LINKS")
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
         "${arg_FOLDER}/*.cpp" "${arg_FOLDER}/*.hpp")
    if(arg_EXCEPT)
        list(FILTER sources EXCLUDE REGEX "${arg_EXCEPT}")
    endif()
    add_library(${name} STATIC ${sources} "${CMAKE_BINARY_DIR}/empty.cpp")
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    # CMake 3.25 does not run moc again for a header that has only just been added to the list.
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp")
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${arg_LINKS})
    target_precompile_headers(${name} REUSE_FROM ${arg_PRECOMPILED})
endfunction()
