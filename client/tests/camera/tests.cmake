# The Camera tab: its rules, its controller on fake ports, its views.
client_test(test_camera_controller camera/test_camera_controller.cpp)
client_test(test_camera_rules camera/test_camera_rules.cpp)
client_test(test_camera_view camera/test_camera_view.cpp)
