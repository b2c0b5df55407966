set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
# moc reads only its own layer's headers, so the layers can compile side by side.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Option structs leave most of their fields at the defaults.
add_compile_options(-Wall -Wextra -Werror -Wnon-virtual-dtor -Wsuggest-override -Wno-missing-field-initializers)
# Both are raised inside libstdc++ 12 itself: by std::string and by std::stable_sort.
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-restrict> $<$<CXX_COMPILER_ID:Clang>:-Wno-deprecated-declarations>)
# Qt asks for -fPIC, and a precompiled header is only valid under the flags that made it.
add_compile_options(-fPIC)
add_compile_definitions(QT_NO_KEYWORDS JSON_USE_IMPLICIT_CONVERSIONS=0)

if(BRACKWOOD_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

find_program(CCACHE ccache)
if(CCACHE AND UNIX)
    # What ccache needs in order to cache code that uses a precompiled header.
    set(CMAKE_CXX_COMPILER_LAUNCHER
        env CCACHE_DEPEND=1 "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime "${CCACHE}")
    add_compile_options("$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
endif()

if(LINUX)
    add_link_options(LINKER:--as-needed)
    find_path(LLD_FOLDER ld.lld HINTS /usr/lib/llvm-19/bin)
    if(LLD_FOLDER)
        add_link_options("-B${LLD_FOLDER}" -fuse-ld=lld)
    endif()
endif()
