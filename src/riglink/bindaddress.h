#pragma once

#include <QtGlobal>

#include <asio/ip/tcp.hpp>

#include <system_error>

// Every socket opened here is close-on-exec, so no program the monitor starts
// holds a port of the monitor.
//
// Opens `acceptor` and binds it to `port` on every address: IPv6 and IPv4
// on one socket where IPv6 exists, else IPv4. A port still held by
// connections in TIME_WAIT can be bound again; one another program listens
// on cannot. On failure the acceptor is closed and the reason returned.
std::error_code bindAllAddresses(asio::ip::tcp::acceptor& acceptor, quint16 port);

// Takes one waiting connection of a non-blocking `acceptor` into `socket`.
// would_block (EAGAIN) when none is waiting.
std::error_code acceptCloseOnExec(asio::ip::tcp::acceptor& acceptor, asio::ip::tcp::socket& socket);
