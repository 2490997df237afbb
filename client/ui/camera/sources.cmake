# The Camera tab: device list, live view and live controls.
find_package(PkgConfig REQUIRED)
pkg_check_modules(RLOTTIE REQUIRED IMPORTED_TARGET rlottie)
set(camera_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(nimbra_app PRIVATE
  ${camera_dir}/camera_rules.cpp
  ${camera_dir}/camera_controller.cpp
  ${camera_dir}/camera_ports_live.cpp
  ${camera_dir}/camera_list_model.cpp
  ${camera_dir}/camera_card.cpp
  ${camera_dir}/camera_view.cpp
  ${camera_dir}/charging_animation.cpp
  ${camera_dir}/device_live_view.cpp
  ${camera_dir}/live_controls.cpp
  ${camera_dir}/spinner.cpp
  ${camera_dir}/thumbnail_loader.cpp
  ${camera_dir}/video_play_view.cpp)
target_link_libraries(nimbra_app PRIVATE PkgConfig::RLOTTIE nimbra_host_qt)
set(camera_image_names
  ic_play_white.png ic_stop_white.png ic_screenshots_white.png ic_record_white.png ic_record_color.png
  ic_speaker_on_white.png ic_speaker_off_white.png ic_full_screen_white.png ic_small_screen_white.png
  ic_device_tip.png ic_direction_left_light.png ic_direction_up_light.png
  ic_direction_down_light.png ic_wifi_signal_offline.png ic_wifi_signal_0.png ic_wifi_signal_1.png
  ic_wifi_signal_2.png ic_wifi_signal_3.png ic_cable_signal_1.png ic_4g_signal_list_0.png
  ic_4g_signal_list_1.png ic_4g_signal_list_2.png ic_4g_signal_list_3.png ic_4g_signal_list_4.png
  ic_battery_1.png ic_battery_2.png ic_battery_3.png ic_battery_4.png ic_battery_5.png
  ic_shortage_yellow.png ic_device_default.png playing.gif charging_list.json charging_full_list.json)
list(TRANSFORM camera_image_names PREPEND images/corvane/)
# ic_direction_right_light.png comes with the home shell's images.
qt_add_resources(nimbra_app nimbra_camera_images PREFIX / FILES ${camera_image_names})

# The tool that draws the tab's icons (run by hand when an icon changes; its output is committed).
add_executable(draw_camera_icons EXCLUDE_FROM_ALL ${camera_dir}/icons/draw_camera_icons.cpp)
target_link_libraries(draw_camera_icons PRIVATE Qt6::Gui)
