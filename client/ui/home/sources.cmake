# The home shell: the route after sign-in, its controller, the tab page slots, and the modal sheet
# its settings and about dialogs open in.
target_sources(nimbra_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/home_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_widgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../common/modal_sheet.cpp)
