target_sources(rigmon_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/lockwindowframe.h ${CMAKE_CURRENT_LIST_DIR}/lockwindowframe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/setpasswordwindow.h ${CMAKE_CURRENT_LIST_DIR}/setpasswordwindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/enterpasswordwindow.h ${CMAKE_CURRENT_LIST_DIR}/enterpasswordwindow.cpp
)
