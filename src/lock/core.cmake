target_sources(rigmon_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/locktexts.h
    ${CMAKE_CURRENT_LIST_DIR}/passwordhash.h ${CMAKE_CURRENT_LIST_DIR}/passwordhash.cpp
    ${CMAKE_CURRENT_LIST_DIR}/restorepassword.h ${CMAKE_CURRENT_LIST_DIR}/restorepassword.cpp
)
