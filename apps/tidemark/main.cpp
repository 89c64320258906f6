/*
 * Hands the arguments after the program name to the desktop program.
 */
#include <string_view>
#include <vector>

#include "desktop_program.h"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return tidemark::run_command_line(args, tidemark::HostKind::Desktop);
}
