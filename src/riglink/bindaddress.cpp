#include "riglink/bindaddress.h"

#include <asio/ip/v6_only.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

using asio::ip::tcp;

namespace {

// Asio opens sockets without close-on-exec: a program the monitor starts (the
// demo rigs, the sound check) would keep the port open after the service
// stopped, and the next start would find it taken.
void openCloseOnExec(tcp::acceptor& acceptor, const tcp& protocol, std::error_code& ec)
{
    const int fd = ::socket(protocol.family(), SOCK_STREAM | SOCK_CLOEXEC, protocol.protocol());
    if (fd < 0) {
        ec = std::error_code(errno, asio::error::get_system_category());
        return;
    }
    acceptor.assign(protocol, fd, ec);
    if (ec)
        ::close(fd);
}

bool openAndBind(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, std::error_code& ec)
{
    openCloseOnExec(acceptor, endpoint.protocol(), ec);
    if (!ec && endpoint.protocol() == tcp::v6())
        acceptor.set_option(asio::ip::v6_only(false), ec);
    // Lets a restarted server bind while old connections sit in TIME_WAIT.
    if (!ec)
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (ec) {
        std::error_code ignored;
        acceptor.close(ignored);
        return false;
    }
    return true;
}

bool noIpv6(const std::error_code& ec)
{
    if (ec.category() != asio::error::get_system_category())
        return false;
    return ec.value() == EAFNOSUPPORT || ec.value() == EADDRNOTAVAIL || ec.value() == EPROTONOSUPPORT;
}

} // namespace

std::error_code bindAllAddresses(tcp::acceptor& acceptor, quint16 port)
{
    std::error_code ec;
    if (openAndBind(acceptor, tcp::endpoint(tcp::v6(), port), ec))
        return {};
    if (!noIpv6(ec))
        return ec;
    openAndBind(acceptor, tcp::endpoint(tcp::v4(), port), ec);
    return ec;
}

std::error_code acceptCloseOnExec(tcp::acceptor& acceptor, tcp::socket& socket)
{
    for (;;) {
        tcp::endpoint peer;
        socklen_t length = socklen_t(peer.capacity());
        // accept4, not Asio's accept: the new socket is close-on-exec from its first moment.
        const int fd = ::accept4(acceptor.native_handle(), peer.data(), &length, SOCK_CLOEXEC);
        if (fd < 0 && errno == EINTR)
            continue;
        if (fd < 0)
            return std::error_code(errno, asio::error::get_system_category());
        std::error_code ec;
        socket.assign(peer.protocol(), fd, ec);
        if (ec)
            ::close(fd);
        return ec;
    }
}
