# The Camera tab: its rules, its controller on fake ports, its views.
client_test(test_camera_controller camera/test_camera_controller.cpp)
client_test(test_camera_rules camera/test_camera_rules.cpp)
client_test(test_camera_view camera/test_camera_view.cpp)

# The controller on its live ports, against the scripted plug-in of the home tests.
home_test(test_camera_live gui ${CMAKE_CURRENT_LIST_DIR}/test_camera_live.cpp)
