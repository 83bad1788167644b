/*
 * Lays out CLI11 options both as --help text and as roff man page sections. HelpFormatter's
 * overrides and ManPageSections share OptionSignature, OptionDescription and ValueName, so both
 * outputs show the same names, value names and defaults. Only options with a group are shown. In
 * --help, descriptions are word-wrapped to 80 columns beside a fixed name column.
 */
#include "cli/help_format.h"

#include <cctype>
#include <sstream>

namespace {

constexpr size_t kHelpWidth = 80;    // the terminal's columns
constexpr size_t kNameColumn = 30;   // where descriptions start in --help
constexpr size_t kTableColumn = 18;  // ... and in a table such as the keys

// Words of `text` in lines of at most `width` characters (a longer word gets a line alone).
std::vector<std::string> Wrap(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word, line;
    while (words >> word) {
        // A line is broken only when it already holds a word, so a word wider than width still
        // lands alone on its own line.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// "  name    description..." with the description wrapped at `column`; a name too long for the
// column puts the description on the next line.
std::string Columns(const std::string& name, const std::string& description, size_t column) {
    std::string out = "  " + name;
    // At kNameColumn 30 descriptions get 50 columns; at kTableColumn 18 they get 62.
    const std::vector<std::string> lines = Wrap(description, kHelpWidth - column);
    if (lines.empty()) return out + "\n";
    // The +1 keeps at least one space before the description. A 29-character "  name" at column 30
    // stays on one line; a 30-character one moves the description to the next line.
    if (out.size() + 1 > column) {
        out += "\n" + std::string(column, ' ');
    } else {
        out += std::string(column - out.size(), ' ');
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += std::string(column, ' ');
        out += lines[i] + "\n";
    }
    return out;
}

// The name of the option's value: its option_text, else CLI11's type name without the
// validators' descriptions ("INT" of "INT:INT in [1 - 8]"). Empty for a flag.
std::string ValueName(const CLI::Option& option) {
    // A type size of 0 marks a flag, which takes no value.
    if (option.get_type_size() == 0) return {};
    std::string name = option.get_option_text();
    if (name.empty()) {
        name = option.get_type_name();
        // With no colon, find returns npos and substr keeps the whole name.
        name = name.substr(0, name.find(':'));
    }
    // expected_max_vector_size marks an option that takes any number of values, shown with a
    // trailing " ...".
    if (option.get_expected_max() >= CLI::detail::expected_max_vector_size) name += " ...";
    return name;
}

bool Shown(const CLI::Option* option) {
    // CLI11 gives hidden options an empty group, so they are left out.
    return !option->get_group().empty();
}

std::string RoffLines(const std::string& text) {
    return RoffEscape(text) + "\n";
}

// A tag line: the names in bold, the value's name in italics.
std::string RoffSignature(const CLI::Option& option) {
    std::string out;
    for (const std::string& name : option.get_snames())
        out += (out.empty() ? "" : ", ") + std::string("\\fB") + RoffEscape("-" + name) + "\\fR";
    for (const std::string& name : option.get_lnames())
        out += (out.empty() ? "" : ", ") + std::string("\\fB") + RoffEscape("--" + name) + "\\fR";
    // A positional has neither short nor long names, so its own name is shown in italics instead.
    if (out.empty()) out = "\\fI" + RoffEscape(option.get_name(true, false)) + "\\fR";
    const std::string value = ValueName(option);
    // A positional shows only its name, with no value name after it.
    if (!value.empty() && option.nonpositional()) out += " \\fI" + RoffEscape(value) + "\\fR";
    return out;
}

void RoffOptions(std::ostringstream& out, const std::vector<const CLI::Option*>& options) {
    for (const CLI::Option* option : options) {
        // .TP starts a tagged paragraph: the signature line is the tag, and the description is
        // indented under it.
        out << ".TP\n" << RoffSignature(*option) << "\n" << RoffLines(OptionDescription(*option));
    }
}

std::vector<const CLI::Option*> Options(const CLI::App& app, bool positional) {
    return app.get_options([positional](const CLI::Option* option) {
        return Shown(option) && option->get_positional() == positional;
    });
}

}  // namespace

HelpFormatter::HelpFormatter() {
    column_width(kNameColumn);
}

std::string HelpFormatter::make_option(const CLI::Option* opt, bool isPositional) const {
    if (isPositional) {
        std::string name = opt->get_name(true, false);
        if (opt->get_expected_max() >= CLI::detail::expected_max_vector_size) name += " ...";
        return Columns(name, OptionDescription(*opt), kNameColumn);
    }
    return Columns(OptionSignature(*opt), OptionDescription(*opt), kNameColumn);
}

std::string HelpFormatter::make_option_opts(const CLI::Option* opt) const {
    const std::string value = ValueName(*opt);
    return value.empty() ? std::string() : " " + value;
}

std::string HelpFormatter::make_option_desc(const CLI::Option* opt) const {
    return OptionDescription(*opt);
}

std::string OptionSignature(const CLI::Option& option) {
    std::string out;
    for (const std::string& name : option.get_snames()) out += (out.empty() ? "-" : ", -") + name;
    for (const std::string& name : option.get_lnames()) out += (out.empty() ? "--" : ", --") + name;
    const std::string value = ValueName(option);
    if (!value.empty()) out += " " + value;
    return out;
}

std::string OptionDescription(const CLI::Option& option) {
    std::string text = option.get_description();
    if (!option.get_default_str().empty()) text += " (default " + option.get_default_str() + ")";
    return text;
}

std::string FormatHelpTable(const HelpTable& table) {
    std::string out = table.title + ":\n";
    for (const auto& [name, meaning] : table.rows) out += Columns(name, meaning, kTableColumn);
    return out;
}

std::string ManPageSections(const CLI::App& app, const std::vector<HelpTable>& tables) {
    std::ostringstream out;
    out << ".SH OPTIONS\n";
    RoffOptions(out, Options(app, true));
    RoffOptions(out, Options(app, false));

    const std::vector<const CLI::App*> commands =
        app.get_subcommands([](const CLI::App* sub) { return !sub->get_name().empty(); });
    if (!commands.empty()) out << ".SH COMMANDS\n";
    // CLI11 names an App without a name of its own after argv[0].
    const std::string program = app.get_name().substr(app.get_name().find_last_of('/') + 1);
    for (const CLI::App* command : commands) {
        out << ".SS " << RoffEscape(command->get_name()) << "\n";
        out << "\\fB" << RoffEscape(program + " " + command->get_name()) << "\\fR";
        if (!Options(*command, false).empty()) out << " [\\fIoptions\\fR]";
        for (const CLI::Option* positional : Options(*command, true)) {
            std::string name = "\\fI" + RoffEscape(positional->get_name(true, false)) + "\\fR";
            if (positional->get_expected_max() >= CLI::detail::expected_max_vector_size)
                name += "...";
            // Required positionals are shown bare and optional ones in brackets.
            out << " " << (positional->get_required() ? name : "[" + name + "]");
        }
        out << "\n.br\n" << RoffLines(command->get_description());
        RoffOptions(out, Options(*command, true));
        RoffOptions(out, Options(*command, false));
    }

    for (const HelpTable& table : tables) {
        std::string title = table.title;
        // Table titles become upper-case section headings; each char goes through unsigned char so
        // toupper is given a valid value.
        for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out << ".SH " << RoffEscape(title) << "\n";
        for (const auto& [name, meaning] : table.rows)
            out << ".TP\n\\fB" << RoffEscape(name) << "\\fR\n" << RoffLines(meaning);
    }
    return out.str();
}

std::string RoffEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // roff reads a line starting with '.' or '\'' as a request, so \& is put in front to print
        // it as text.
        const bool lineStart = i == 0 || text[i - 1] == '\n';
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') {
            // A backslash is roff's escape character, so it is written as \e to print it. A hyphen
            // becomes \- so it prints as a minus sign.
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}
