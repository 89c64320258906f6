/*
 * Hands the command line, environment and standard streams to run_records_program.
 */
#include <iostream>

#include "records_program.h"

int main(int argc, char** argv)
{
    return records::run_records_program(argc, argv, tidemark::process_environment(), std::cout, std::cerr);
}
