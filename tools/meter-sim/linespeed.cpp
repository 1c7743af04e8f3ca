#include "linespeed.h"

// termios2 holds the speed as a number, also the ones without a B constant
// (14400); its header clashes with <termios.h>, hence a file of its own.
#if defined(__linux__)
#include <asm/termbits.h>
#include <sys/ioctl.h>

int terminalBaud(int fd)
{
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return static_cast<int>(t.c_ospeed);
}
#else
int terminalBaud(int)
{
    return 0;
}
#endif
