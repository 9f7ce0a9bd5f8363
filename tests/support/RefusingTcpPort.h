#pragma once

#include <cstdint>

// A port on 127.0.0.1 that refuses every connection for as long as this
// object lives: a TCP socket is bound to it but never listens, so no other
// program can start listening there meanwhile, as one could on a port that
// was merely closed.
class TRefusingTcpPort
{
public:
    TRefusingTcpPort();
    ~TRefusingTcpPort();
    TRefusingTcpPort(const TRefusingTcpPort&) = delete;
    TRefusingTcpPort& operator=(const TRefusingTcpPort&) = delete;

    // 0 when no port could be taken.
    uint16_t Port() const { return port; }

private:
    int fd = -1;
    uint16_t port = 0;
};
