#pragma once

// The speed the client has set on the terminal (input and output alike, as a
// serial port sets it), in baud; 0 when it cannot be read. Linux only: a
// pseudo-terminal keeps the numbers it was given without using them.
int terminalBaud(int fd);
