# The Quad screen: its controllers on the camera tab's fake ports, and its views.
client_test(test_quad_controller quad/test_quad_controller.cpp)
client_test(test_quad_live quad/test_quad_live.cpp)
client_test(test_quad_view quad/test_quad_view.cpp)
