#pragma once

// A client's time-out for a test peer that answers at once (the simulated
// instrument, a scripted peer). It times nothing: it only has to outlast the
// stalls of a loaded shared machine, where the peer, socat or the client can
// stand still for a second and more. A shorter one turns such a stall into
// an exchange given up and asked again, which shows as an extra frame or a
// time-out that no fault of the program caused.
constexpr int kRoomyAnswerTimeoutMs = 5000;
