# Google Benchmark suite: not part of the default build, so that the test run stays fast.
#   cmake --build build --target ovlo-bench && ./build/ovlo-bench
find_package(benchmark REQUIRED)

file(GLOB OVLO_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp")
add_executable(ovlo-bench ${OVLO_BENCH_SOURCES} "${CMAKE_SOURCE_DIR}/tests/hosts/Lv2Host.cpp")
target_include_directories(ovlo-bench PRIVATE "${CMAKE_SOURCE_DIR}/bench" "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(ovlo-bench PRIVATE OvloCore benchmark::benchmark PkgConfig::LILV)
set_target_properties(ovlo-bench PROPERTIES EXCLUDE_FROM_ALL TRUE)
