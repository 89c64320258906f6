#include <iostream>

#include "uci_program.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    return uci::run_uci_program(argc, argv, std::cin, std::cout, std::cerr);
}
