find_package(benchmark REQUIRED)

file(GLOB OVLO_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp")
if(OVLO_BENCH_SOURCES)
    add_executable(ovlo-bench ${OVLO_BENCH_SOURCES})
    target_link_libraries(ovlo-bench PRIVATE OvloCore benchmark::benchmark PkgConfig::LILV)
    set_target_properties(ovlo-bench PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
