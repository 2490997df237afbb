target_sources(nimbra_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/camera_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/camera_controller.cpp)
