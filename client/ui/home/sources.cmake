target_sources(nimbra_app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/home_view.cpp)
