#include <iostream>
#include <string>

#include "uci_session.h"

// Speaks UCI on standard input and output until quit or the end of input;
// lines are read while a go runs, so stop and quit take effect at once.
int main()
{
    std::ios::sync_with_stdio(false);
    uci::UciSession session(std::cout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!session.handle_line(line))
            return 0;
    }
    // The end of input is no stop: a go still running answers in full.
    session.wait_for_go();
    return 0;
}
