#include "riglink/bindaddress.h"

#include <asio/ip/v6_only.hpp>

#include <cerrno>

using asio::ip::tcp;

namespace {

bool openAndBind(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, std::error_code& ec)
{
    acceptor.open(endpoint.protocol(), ec);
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
