#pragma once

#include <QtCore/QString>

#include <functional>

// Runs `wait`, which is to wait for an exchange held on the wire
// (TInstrumentSimulator::Hold) as a destructor waits for a running exchange,
// and calls `release` once the calling thread is asleep inside it: the wait
// then certainly began while the exchange was on the wire, whatever the
// machine's load. Nothing in `wait` may sleep before that wait. If the thread
// never sleeps, `release` comes once `wait` has returned, so a program that
// did not wait meets the answer afterwards.
//
// The thread's state comes from the kernel (/proc). Where it cannot be read,
// `release` comes at once, `wait` still runs, and the returned text says why
// the test proved nothing; it is empty when the release was timed as meant.
[[nodiscard]] QString ReleaseWhenWaiting(const std::function<void()>& wait, const std::function<void()>& release);
