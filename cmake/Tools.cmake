add_executable(ovlo-render "${CMAKE_SOURCE_DIR}/tools/ovlo-render/Main.cpp")
target_link_libraries(ovlo-render PRIVATE OvloCore)

add_executable(ovlo-demo-loop "${CMAKE_SOURCE_DIR}/tools/demo-loop/Main.cpp")
target_link_libraries(ovlo-demo-loop PRIVATE OvloCore)
