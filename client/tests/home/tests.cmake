# Tests of the home shell, the plug-in channel client and the connection manager, the settings
# and about dialogs. The plug-in is a scripted stand-in loaded through the real host layer.
add_library(fake_p2p_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/fake_p2p_plugin.cpp)
set_target_properties(fake_p2p_plugin PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(fake_p2p_plugin PRIVATE nimbra_host_cpp Threads::Threads)
nimbra_warnings(fake_p2p_plugin)

function(home_test name label)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_link_libraries(${name} PRIVATE nimbra_app Qt6::Test)
  target_compile_definitions(${name} PRIVATE FAKE_P2P_PLUGIN="$<TARGET_FILE:fake_p2p_plugin>")
  add_dependencies(${name} fake_p2p_plugin)
  nimbra_warnings(${name})
  nimbra_add_test(NAME client_${name} LABEL ${label} TIMEOUT 120
                  ENVIRONMENT QT_QPA_PLATFORM=offscreen COMMAND $<TARGET_FILE:${name}>)
endfunction()

home_test(test_nimbra_p2p gui ${CMAKE_CURRENT_LIST_DIR}/test_nimbra_p2p.cpp)

if(TARGET nimbra_cloudsim_lib)
  home_test(test_device_utils net ${CMAKE_CURRENT_LIST_DIR}/test_device_utils.cpp)
  target_link_libraries(test_device_utils PRIVATE nimbra_cloudsim_lib)
  target_compile_definitions(test_device_utils PRIVATE CLOUDSIM_FIXTURE="${NIMBRA_CLOUDSIM_FIXTURES}/accounts.json")
endif()

if(TARGET nimbra_cloudsim_lib)
  home_test(test_home net ${CMAKE_CURRENT_LIST_DIR}/test_home.cpp)
  target_link_libraries(test_home PRIVATE nimbra_cloudsim_lib)
  target_compile_definitions(test_home PRIVATE CLOUDSIM_FIXTURE="${NIMBRA_CLOUDSIM_FIXTURES}/accounts.json")
endif()

# The home shell in the real window on a virtual display with a window manager (so full screen
# changes the window's size): full screen by its own buttons, the accessibility tree after every
# tab switch.
if(TARGET nimbra_cloudsim_lib)
  add_executable(test_home_window ${CMAKE_CURRENT_LIST_DIR}/test_home_window.cpp)
  target_include_directories(test_home_window PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(test_home_window PRIVATE nimbra_app nimbra_cloudsim_lib Qt6::Test)
  target_compile_definitions(test_home_window PRIVATE CLOUDSIM_FIXTURE="${NIMBRA_CLOUDSIM_FIXTURES}/accounts.json"
                             FAKE_P2P_PLUGIN="$<TARGET_FILE:fake_p2p_plugin>")
  add_dependencies(test_home_window fake_p2p_plugin)
  nimbra_warnings(test_home_window)
  nimbra_add_test(NAME client_test_home_window LABEL "net;gl" TIMEOUT 180
                  COMMAND ${PROJECT_SOURCE_DIR}/scripts/in-xvfb ${PROJECT_SOURCE_DIR}/scripts/with-window-manager
                          $<TARGET_FILE:test_home_window>
                  ENVIRONMENT QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
endif()

home_test(test_setting_about gui ${CMAKE_CURRENT_LIST_DIR}/test_setting_about.cpp)

# Pictures of the home screen for the documentation (not a test).
if(TARGET nimbra_cloudsim_lib)
  add_executable(home_screenshot EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/home_screenshot.cpp)
  target_include_directories(home_screenshot PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(home_screenshot PRIVATE nimbra_app nimbra_cloudsim_lib)
  target_compile_definitions(home_screenshot PRIVATE CLOUDSIM_FIXTURE="${NIMBRA_CLOUDSIM_FIXTURES}/accounts.json"
                             FAKE_P2P_PLUGIN="$<TARGET_FILE:fake_p2p_plugin>")
  nimbra_warnings(home_screenshot)
endif()

# End to end with the real plug-in, the rendezvous and camera simulators and the cloud simulator.
if(TARGET nimbra_cloudsim_lib AND TARGET nimbra_p2p_plugin AND TARGET nimbra_camera_sim AND TARGET nimbra_rendezvous)
  home_test(test_home_e2e "net;gui" ${CMAKE_CURRENT_LIST_DIR}/test_home_e2e.cpp)
  target_link_libraries(test_home_e2e PRIVATE nimbra_cloudsim_lib)
  target_compile_definitions(test_home_e2e PRIVATE
    CLOUDSIM_FIXTURE="${NIMBRA_CLOUDSIM_FIXTURES}/accounts.json"
    REAL_P2P_PLUGIN="$<TARGET_FILE:nimbra_p2p_plugin>"
    CAMERA_SIM_PATH="$<TARGET_FILE:nimbra_camera_sim>"
    RENDEZVOUS_PATH="$<TARGET_FILE:nimbra_rendezvous>")
  add_dependencies(test_home_e2e nimbra_p2p_plugin nimbra_camera_sim nimbra_rendezvous)
endif()

# The connect of a whole account through the load's hook, with the scripted plug-in.
home_test(test_connect_scale gui ${CMAKE_CURRENT_LIST_DIR}/test_connect_scale.cpp)
