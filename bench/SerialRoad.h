#pragma once

// The serial road of the transfer benchmark: the program's RTU client and a
// plain termios client making the same exchanges over the simulator's socat
// pair, each with the 100 ms settle after the first answer byte, printed next
// to the line's floor.

// Runs `repetitions` rounds (after warm-up) and prints the medians. False
// when the simulator did not start or any exchange returned wrong data.
bool RunSerialRoad(int repetitions);
