# The plug-in channel client and, on top of it, the connection manager (utils/device_utils).
target_sources(nimbra_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nimbra_p2p.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../utils/device_utils.cpp)
target_link_libraries(nimbra_app PUBLIC nimbra_host_qt)
if(TARGET nimbra_p2p_plugin)
  # Where a program of this build finds the plug-in when none lies next to it; building the client
  # builds the plug-in too, so the program always finds one.
  target_compile_definitions(nimbra_app PRIVATE
    NIMBRA_P2P_PLUGIN_BUILD_PATH="$<TARGET_FILE:nimbra_p2p_plugin>")
  add_dependencies(nimbra_app nimbra_p2p_plugin)
endif()
