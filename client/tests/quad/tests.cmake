# The Quad screen: its controllers on the camera tab's fake ports, and its views.
client_test(test_quad_controller quad/test_quad_controller.cpp)
client_test(test_quad_live quad/test_quad_live.cpp)
client_test(test_quad_view quad/test_quad_view.cpp)

# End to end with the real plug-in, four camera simulators, the rendezvous and cloud simulators,
# in a network namespace of its own under a virtual display.
if(TARGET nimbra_cloudsim AND TARGET nimbra_camera_sim AND TARGET nimbra_rendezvous AND TARGET nimbra_p2p_plugin)
  add_executable(test_quad_e2e ${CMAKE_CURRENT_LIST_DIR}/test_quad_e2e.cpp)
  target_link_libraries(test_quad_e2e PRIVATE nimbra_app Qt6::Test)
  target_compile_definitions(test_quad_e2e PRIVATE
    CLOUDSIM_PATH="$<TARGET_FILE:nimbra_cloudsim>" CAMERA_SIM_PATH="$<TARGET_FILE:nimbra_camera_sim>"
    RENDEZVOUS_PATH="$<TARGET_FILE:nimbra_rendezvous>" PLUGIN_PATH="$<TARGET_FILE:nimbra_p2p_plugin>"
    E2E_FIXTURE="${CMAKE_CURRENT_LIST_DIR}/e2e_quad_accounts.json")
  add_dependencies(test_quad_e2e nimbra_cloudsim nimbra_camera_sim nimbra_rendezvous nimbra_p2p_plugin)
  nimbra_warnings(test_quad_e2e)
  nimbra_add_test(NAME client_test_quad_e2e LABEL "net;gl" TIMEOUT 300
                  COMMAND ${PROJECT_SOURCE_DIR}/scripts/in-xvfb $<TARGET_FILE:test_quad_e2e>
                  ENVIRONMENT LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe QT_QPA_PLATFORM=xcb)
endif()
