#pragma once

#include <QtGlobal>

#include <asio/ip/tcp.hpp>

#include <system_error>

// Opens `acceptor` and binds it to `port` on every address: IPv6 and IPv4
// on one socket where IPv6 exists, else IPv4. A port still held by
// connections in TIME_WAIT can be bound again; one another program listens
// on cannot. On failure the acceptor is closed and the reason returned.
std::error_code bindAllAddresses(asio::ip::tcp::acceptor& acceptor, quint16 port);
