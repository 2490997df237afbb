# The home shell: the route after sign-in, its controller, the tab page slots, and the modal sheet
# its settings and about dialogs open in.
target_sources(nimbra_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/home_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_widgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../common/modal_sheet.cpp)

# The artwork of the home shell and its dialogs, drawn by client/images/tools/draw_corvane_icons.cpp
# (build nimbra_draw_icons and run it to draw them anew).
qt_add_resources(nimbra_app nimbra_home_images PREFIX / BASE ${CMAKE_CURRENT_LIST_DIR}/../.. FILES
  ${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/ic_device_mid.png
  ${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/ic_device_color.png
  ${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/ic_quad_screen_mid.png
  ${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/ic_quad_screen_color.png
  ${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/icon_inbox_mid_@2x.png
  ${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/icon_inbox_color_@2x.png
  ${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/ic_user.png
  ${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/ic_me_mid.png
  ${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/ic_about.png
  ${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/ic_sign_out.png
  "${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/ic_system setting.png"
  ${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/ic_direction_right_light.png
  ${CMAKE_CURRENT_LIST_DIR}/../../images/corvane/ic_about_bg.png)
add_executable(nimbra_draw_icons EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/../../images/tools/draw_corvane_icons.cpp)
target_link_libraries(nimbra_draw_icons PRIVATE Qt6::Gui)
