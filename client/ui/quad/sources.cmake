# The Quad screen tab: groups of four cameras, the group dialog and the four live slots.
set(quad_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(nimbra_app PRIVATE
  ${quad_dir}/quad_controller.cpp
  ${quad_dir}/quad_live_controller.cpp
  ${quad_dir}/quad_add_controller.cpp
  ${quad_dir}/quad_ports_live.cpp
  ${quad_dir}/quad_thumbnail.cpp
  ${quad_dir}/quad_group_list_model.cpp
  ${quad_dir}/quad_group_card.cpp
  ${quad_dir}/quad_live_view.cpp
  ${quad_dir}/quad_add_dialog.cpp
  ${quad_dir}/quad_view.cpp)
set(quad_image_names ic_add_device.png ic_delete_group.png ic_edit_white.png)
list(TRANSFORM quad_image_names PREPEND images/corvane/)
qt_add_resources(nimbra_app nimbra_quad_images PREFIX / FILES ${quad_image_names})

# The tool that draws the tab's icons (run by hand when an icon changes; its output is committed).
add_executable(draw_quad_icons EXCLUDE_FROM_ALL ${quad_dir}/icons/draw_quad_icons.cpp)
target_link_libraries(draw_quad_icons PRIVATE Qt6::Gui)
