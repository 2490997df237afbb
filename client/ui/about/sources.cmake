target_sources(nimbra_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/about_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about_dialog.cpp)
