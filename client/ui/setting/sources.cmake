# The settings dialog and the opener of folders and links it shares with the about dialog.
target_sources(nimbra_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/setting_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setting_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../utils/url_launcher.cpp)
