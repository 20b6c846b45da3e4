target_sources(rigmon_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/clock.h ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prompter.h
    ${CMAKE_CURRENT_LIST_DIR}/maintimers.h ${CMAKE_CURRENT_LIST_DIR}/maintimers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/consoletexts.h
    ${CMAKE_CURRENT_LIST_DIR}/cp936.h ${CMAKE_CURRENT_LIST_DIR}/cp936.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inifile.h ${CMAKE_CURRENT_LIST_DIR}/inifile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings.h ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/logfile.h ${CMAKE_CURRENT_LIST_DIR}/logfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runlog.h ${CMAKE_CURRENT_LIST_DIR}/runlog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/singleinstance.h ${CMAKE_CURRENT_LIST_DIR}/singleinstance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/autostart.h ${CMAKE_CURRENT_LIST_DIR}/autostart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netaddresses.h ${CMAKE_CURRENT_LIST_DIR}/netaddresses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/commandline.h ${CMAKE_CURRENT_LIST_DIR}/commandline.cpp
)
# Rig table, status totals, tooltip text and search.
target_sources(rigmon_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/tabletexts.h
    ${CMAKE_CURRENT_LIST_DIR}/tablevalues.h ${CMAKE_CURRENT_LIST_DIR}/tablevalues.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rigtablemodel.h ${CMAKE_CURRENT_LIST_DIR}/rigtablemodel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statustotals.h ${CMAKE_CURRENT_LIST_DIR}/statustotals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rigtooltip.h ${CMAKE_CURRENT_LIST_DIR}/rigtooltip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rigsearch.h ${CMAKE_CURRENT_LIST_DIR}/rigsearch.cpp
)
