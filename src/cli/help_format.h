// Help text and man pages from one definition. The programs define their options once with
// CLI11; HelpFormatter prints them for --help and ManPageSections writes the same options, in
// the same words, as the sections of a man page, so the two cannot disagree.
//
// What the definitions carry:
//   - option_text("HZ"): the name of an option's value ("HZ", "DIR", "N"); without one the
//     value is called by its type as CLI11 names it ("TEXT", "INT").
//   - default_str("60") or capture_default_str(): the default, shown as "(default 60)".
//   - the description: one line of plain ASCII; it is wrapped to the terminal's 80 columns.
// Options in the group "" are hidden from both.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <utility>
#include <vector>

// A list that follows the options in --help and is a section of its own in the man page, such
// as the keys: rows of a short name and a one-line meaning.
struct HelpTable {
    std::string title;  // "Keys" in --help, "KEYS" in the man page
    std::vector<std::pair<std::string, std::string>> rows;
};

// CLI11's formatter with value names instead of types, defaults after the description and the
// descriptions wrapped at 80 columns. Set it on the App before adding subcommands, which take
// their parent's formatter when they are made.
class HelpFormatter : public CLI::Formatter {
  public:
    HelpFormatter();
    std::string make_option(const CLI::Option* opt, bool isPositional) const override;
    std::string make_option_opts(const CLI::Option* opt) const override;
    std::string make_option_desc(const CLI::Option* opt) const override;
};

// "-w, --windowed", "--rate HZ": the option's names and its value's name.
std::string OptionSignature(const CLI::Option& option);
// The description with the default appended: "Frames per second (default 60)".
std::string OptionDescription(const CLI::Option& option);

// The table as --help shows it after the options (a footer for CLI::App::footer).
std::string FormatHelpTable(const HelpTable& table);

// The man page's sections written from the App's definition, in roff: OPTIONS (the App's own
// options), COMMANDS (each subcommand with its arguments and options, when it has any) and one
// section per table. The caller puts them between the hand-written sections of the page.
std::string ManPageSections(const CLI::App& app, const std::vector<HelpTable>& tables = {});

// Text escaped for a roff line: backslashes, hyphens, and a leading dot or quote.
std::string RoffEscape(const std::string& text);
