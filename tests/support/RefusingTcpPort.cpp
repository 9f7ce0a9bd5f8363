/*
 * Takes a loopback port by binding a socket without listening on it, and holds it until
 * destruction closes the descriptor.
 */
#include "support/RefusingTcpPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TRefusingTcpPort::TRefusingTcpPort()
{
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return;
    // Bound without SO_REUSEADDR: nobody else may bind the port while it is held.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one; getsockname() then tells which, in network byte
    // order.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        fd = -1;
        return;
    }
    port = ntohs(address.sin_port);
}

TRefusingTcpPort::~TRefusingTcpPort()
{
    if (fd >= 0)
        ::close(fd);
}
