#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "desktop_program.h"
#include "program_options.h"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto environment = [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const tidemark::ParsedOptions parsed = tidemark::parse_program_options(args, environment, TIDEMARK_DEFAULT_ASSETS);
    if (!parsed.options) {
        std::cerr << "tidemark: " << parsed.error << "\n";
        return tidemark::kExitUsage;
    }
    if (parsed.options->help) {
        std::cout << tidemark::usage_text();
        return tidemark::kExitOk;
    }
    if (parsed.options->version) {
        std::cout << "tidemark " << TIDEMARK_VERSION << "\n";
        return tidemark::kExitOk;
    }
    return tidemark::run_desktop_program(*parsed.options);
}
