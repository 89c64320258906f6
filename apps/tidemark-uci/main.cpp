#include <iostream>
#include <string>

#include "uci_session.h"

// Speaks UCI on standard input and output until quit or the end of input.
int main()
{
    std::ios::sync_with_stdio(false);
    uci::UciSession session(std::cout);
    std::string line;
    while (std::getline(std::cin, line) && session.handle_line(line)) {
    }
    return 0;
}
