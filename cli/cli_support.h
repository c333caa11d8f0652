// What the command-line programs (hakarin, hakarin-report) share in reading their
// arguments through CLI11: its own texts in Japanese, the Japanese reason for an argument
// the parser refused, and whole numbers read strictly.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hakarin::cli {

// The usage labels and the help flag -h, --help in Japanese; every option in one group.
void UseJapaneseTexts(CLI::App& app);

// What an extra argument (one no option took) is called, given all of them in order.
using ExtrasReason = std::function<std::string(const std::vector<std::string>& extras)>;

// Why the parser refused the arguments, in Japanese: the checks made after parsing throw
// CLI::ValidationError with their whole reason, arguments that nothing took are told by
// `extras`, and any other failure of the parser gets a Japanese lead before its text.
std::string FailureReason(const CLI::App& app, const CLI::Error& e, const ExtrasReason& extras);

// Parses `arguments` (those after the program's name, in their order).
void Parse(CLI::App& app, const std::vector<std::string>& arguments);

// The number a text writes in decimal digits alone (no sign, no blank), when it lies
// from `lo` to `hi`; nothing otherwise.
std::optional<std::int32_t> WholeNumberIn(const std::string& text, std::int32_t lo,
                                          std::int32_t hi);

}  // namespace hakarin::cli
