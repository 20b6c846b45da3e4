target_sources(rigmon_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/webtexts.h
    ${CMAKE_CURRENT_LIST_DIR}/webrequest.h ${CMAKE_CURRENT_LIST_DIR}/webrequest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/webcookies.h ${CMAKE_CURRENT_LIST_DIR}/webcookies.cpp
    ${CMAKE_CURRENT_LIST_DIR}/webproxy.h ${CMAKE_CURRENT_LIST_DIR}/webproxy.cpp
    ${CMAKE_CURRENT_LIST_DIR}/webclient.h ${CMAKE_CURRENT_LIST_DIR}/webclient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ecmapattern.h ${CMAKE_CURRENT_LIST_DIR}/ecmapattern.cpp
    ${CMAKE_CURRENT_LIST_DIR}/patterns.h ${CMAKE_CURRENT_LIST_DIR}/patterns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jsontree.h ${CMAKE_CURRENT_LIST_DIR}/jsontree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jsondocument.h ${CMAKE_CURRENT_LIST_DIR}/jsondocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/unescape.h ${CMAKE_CURRENT_LIST_DIR}/unescape.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hexdigit.h
)
