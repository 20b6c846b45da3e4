target_sources(rigmon_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/clock.h
    ${CMAKE_CURRENT_LIST_DIR}/prompter.h
    ${CMAKE_CURRENT_LIST_DIR}/maintimers.h ${CMAKE_CURRENT_LIST_DIR}/maintimers.cpp
)
