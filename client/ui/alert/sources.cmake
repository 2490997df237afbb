# The alert tab: survey, day page with filter and calendar, edit mode, clip player (libmpv).
find_package(PkgConfig REQUIRED)
pkg_check_modules(NIMBRA_MPV REQUIRED IMPORTED_TARGET mpv)
set(_alert ${CMAKE_CURRENT_LIST_DIR})
target_sources(nimbra_app PRIVATE
  ${_alert}/full_screen_flag.h ${_alert}/alert_services.h ${_alert}/alarm_list_view.h
  ${_alert}/alert_services.cpp ${_alert}/alert_logic.cpp ${_alert}/mpv_player.cpp
  ${_alert}/alert_controller.cpp ${_alert}/alert_live_controller.cpp ${_alert}/alert_play_controller.cpp
  ${_alert}/alarm_list_model.cpp ${_alert}/alert_view.cpp ${_alert}/alert_live_view.cpp
  ${_alert}/calendar_view.cpp ${_alert}/alert_edit_view.cpp ${_alert}/alert_play_view.cpp ${_alert}/alert_tab.cpp)
target_link_libraries(nimbra_app PUBLIC PkgConfig::NIMBRA_MPV)
# Pictures of the alert screens, under ":/images/corvane/".
set(_alert_images)
foreach(name ic_device_default.png playing.gif ic_arrow_down_white.png ic_edit_white.png
    ic_delete_white.png ic_download_white.png ic_selected_white.png ic_unselected_white.png
    ic_play_white.png ic_stop_white.png ic_screenshots_white.png ic_speaker_on_white.png
    ic_speaker_off_white.png ic_full_screen_white.png ic_small_screen_white.png)
  list(APPEND _alert_images ${CMAKE_CURRENT_SOURCE_DIR}/images/corvane/${name})
endforeach()
qt_add_resources(nimbra_app nimbra_alert_images PREFIX / BASE ${CMAKE_CURRENT_SOURCE_DIR} FILES ${_alert_images})
if(EXISTS ${_alert}/tests/CMakeLists.txt)
  add_subdirectory(${_alert}/tests ${CMAKE_CURRENT_BINARY_DIR}/ui_alert_tests)
endif()
