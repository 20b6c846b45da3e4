#pragma once

#include <QStringList>

// Every IPv4 address of this PC's working adapters, without duplicates: LAN
// addresses first (the one rigs in the same LAN use as monitor address),
// then link-local ones, loopback last.
QStringList localIPv4Addresses();
