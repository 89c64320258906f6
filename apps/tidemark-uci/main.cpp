#include <iostream>

#include "uci_program.h"

// Standard output stays synchronised with C's stdio: a search thread and the
// input loop both answer on it, and stdio's own lock keeps every write whole.
int main(int argc, char** argv)
{
    return uci::run_uci_program(argc, argv, std::cin, std::cout, std::cerr);
}
