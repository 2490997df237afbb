# The Camera tab: its rules, its controller on fake ports, its views.
client_test(test_camera_controller camera/test_camera_controller.cpp)
client_test(test_camera_rules camera/test_camera_rules.cpp)
client_test(test_camera_view camera/test_camera_view.cpp)

# The picture loader against an HTTPS server of its own on loopback (own network namespace).
if(TARGET nimbra_cloudsim_lib)
  add_executable(test_thumbnail_loader ${CMAKE_CURRENT_LIST_DIR}/test_thumbnail_loader.cpp)
  target_link_libraries(test_thumbnail_loader PRIVATE nimbra_app nimbra_cloudsim_lib Qt6::Test)
  nimbra_warnings(test_thumbnail_loader)
  nimbra_add_test(NAME client_test_thumbnail_loader LABEL net TIMEOUT 120
                  ENVIRONMENT QT_QPA_PLATFORM=offscreen COMMAND $<TARGET_FILE:test_thumbnail_loader>)
endif()

# The controller on its live ports, against the scripted plug-in of the home tests.
home_test(test_camera_live gui ${CMAKE_CURRENT_LIST_DIR}/test_camera_live.cpp)

# End to end with the real plug-in, the camera, rendezvous and cloud simulators, in a network
# namespace of its own under a virtual display.
if(TARGET nimbra_cloudsim AND TARGET nimbra_camera_sim AND TARGET nimbra_rendezvous AND TARGET nimbra_p2p_plugin)
  add_executable(test_camera_e2e ${CMAKE_CURRENT_LIST_DIR}/test_camera_e2e.cpp)
  target_link_libraries(test_camera_e2e PRIVATE nimbra_app Qt6::Test)
  target_compile_definitions(test_camera_e2e PRIVATE
    CLOUDSIM_PATH="$<TARGET_FILE:nimbra_cloudsim>" CAMERA_SIM_PATH="$<TARGET_FILE:nimbra_camera_sim>"
    RENDEZVOUS_PATH="$<TARGET_FILE:nimbra_rendezvous>" PLUGIN_PATH="$<TARGET_FILE:nimbra_p2p_plugin>"
    E2E_FIXTURE="${CMAKE_CURRENT_LIST_DIR}/e2e_accounts.json")
  add_dependencies(test_camera_e2e nimbra_cloudsim nimbra_camera_sim nimbra_rendezvous nimbra_p2p_plugin)
  nimbra_warnings(test_camera_e2e)
  set(camera_e2e_env LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe QT_QPA_PLATFORM=xcb)
  nimbra_add_test(NAME client_test_camera_e2e LABEL "net;gl" TIMEOUT 300
                  COMMAND ${PROJECT_SOURCE_DIR}/scripts/in-xvfb $<TARGET_FILE:test_camera_e2e>
                          signInAndWatch soundPtzAndQualityReachTheCamera snapshotWritesAJpeg
                          recordingWritesAPlayableMp4
                  ENVIRONMENT ${camera_e2e_env})
  if(TARGET nimbra_relay)
    add_dependencies(test_camera_e2e nimbra_relay)
    nimbra_add_test(NAME client_test_camera_e2e_relayed LABEL "net;gl" TIMEOUT 300
                    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_relayed.sh $<TARGET_FILE:test_camera_e2e>
                            $<TARGET_FILE:nimbra_rendezvous> $<TARGET_FILE:nimbra_relay>
                            $<TARGET_FILE:nimbra_camera_sim> ${PROJECT_SOURCE_DIR}/scripts/in-xvfb
                    ENVIRONMENT ${camera_e2e_env})
  endif()
endif()
