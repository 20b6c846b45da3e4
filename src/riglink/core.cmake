target_sources(rigmon_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/linktexts.h
    ${CMAKE_CURRENT_LIST_DIR}/rigrecord.h ${CMAKE_CURRENT_LIST_DIR}/rigrecord.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linkevent.h ${CMAKE_CURRENT_LIST_DIR}/linkevent.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protocol.h ${CMAKE_CURRENT_LIST_DIR}/protocol.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filelimit.h ${CMAKE_CURRENT_LIST_DIR}/filelimit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/iothread.h ${CMAKE_CURRENT_LIST_DIR}/iothread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linkpoller.h ${CMAKE_CURRENT_LIST_DIR}/linkpoller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linksession.h ${CMAKE_CURRENT_LIST_DIR}/linksession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linkserver.h ${CMAKE_CURRENT_LIST_DIR}/linkserver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/arptable.h ${CMAKE_CURRENT_LIST_DIR}/arptable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rigregistry.h ${CMAKE_CURRENT_LIST_DIR}/rigregistry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/monitorservice.h ${CMAKE_CURRENT_LIST_DIR}/monitorservice.cpp
)

# Command batches.
target_sources(rigmon_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/commandtexts.h
    ${CMAKE_CURRENT_LIST_DIR}/commandbatch.h ${CMAKE_CURRENT_LIST_DIR}/commandbatch.cpp
)
