set(bench "${CMAKE_CURRENT_LIST_DIR}")

add_executable(empty_window "${bench}/empty_window.cpp")
target_link_libraries(empty_window PRIVATE Qt6::Widgets)

add_executable(benchmarks "${bench}/benchmarks.cpp" "${bench}/window_probe.cpp" "${bench}/workload.cpp")
target_link_libraries(benchmarks PRIVATE test_support app)
target_precompile_headers(benchmarks REUSE_FROM test_headers)
add_dependencies(benchmarks brackwood empty_window test_jars)
