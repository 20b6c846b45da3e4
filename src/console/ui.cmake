# The console's windows: main window, menus, tray, run-log view, dialog prompter.
target_sources(rigmon_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/consolecontext.h
    ${CMAKE_CURRENT_LIST_DIR}/menutexts.h
    ${CMAKE_CURRENT_LIST_DIR}/mainwindow.h ${CMAKE_CURRENT_LIST_DIR}/mainwindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainwindowstate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainmenus.h ${CMAKE_CURRENT_LIST_DIR}/mainmenus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/topstrip.h ${CMAKE_CURRENT_LIST_DIR}/topstrip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runlogmodel.h ${CMAKE_CURRENT_LIST_DIR}/runlogmodel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runlogview.h ${CMAKE_CURRENT_LIST_DIR}/runlogview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktopintegration.h ${CMAKE_CURRENT_LIST_DIR}/desktopintegration.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgetprompter.h ${CMAKE_CURRENT_LIST_DIR}/widgetprompter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/programicon.h ${CMAKE_CURRENT_LIST_DIR}/programicon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../resources/resources.qrc
)

# The rig table's windows: table view, tooltip, status bar panels, search window.
target_sources(rigmon_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/rigtableview.h ${CMAKE_CURRENT_LIST_DIR}/rigtableview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rigtooltipfilter.h ${CMAKE_CURRENT_LIST_DIR}/rigtooltipfilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statuspanels.h ${CMAKE_CURRENT_LIST_DIR}/statuspanels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/searchwindow.h ${CMAKE_CURRENT_LIST_DIR}/searchwindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/consoletable.h ${CMAKE_CURRENT_LIST_DIR}/consoletable.cpp
)
