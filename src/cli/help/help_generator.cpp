// Build tool: turns the help texts of src/cli/help/ into everything that
// describes the programs, so that the descriptions cannot drift apart:
//   header DIR OUT.h          the --help texts as C++ constants
//   man DIR PAGE VERSION OUT  the manual page of the program PAGE
//   bash DIR PAGE OUT         bash completion of the program PAGE
//   zsh DIR PAGE OUT          zsh completion of the program PAGE
//
// A help text NAME.txt is the --help text exactly as printed, with a few
// lines that start with "@" and are not printed:
//   @summary TEXT        one line on what the program or command does
//   @commands NAME...    the program's commands, in the order of its help
//   @command-list        stands for the list of commands with their summaries
//   @operands KIND...    what a command's operands are, for completion:
//                        "*.ext" patterns, "files" or "directories"
//   @source KIND...      what its first operand is, when not one of those
//   @words WORD...       words that stand as a command's first operand
//   @keys KEY...         keys that follow the word "set" as KEY=VALUE
//   @values KEY WORD...  the values of KEY, for completion after "KEY="
//   @manual              everything below goes into the manual page only
//                        (a command's: at the end of its part of the page)
// The layout of the text carries its meaning for the manual page:
//   "Usage: " and the lines indented below it   the synopsis
//   a line without indentation                  running text
//   "  TERM  TEXT" (two spaces in front)        an entry of a list (options,
//                                               keys), continued by lines
//                                               indented further
//   a line of four spaces and more in front     a literal line (examples)
//   a line of capital letters only              a section of the manual
// Options are entries whose term starts with "-"; "--name ARG" takes an
// argument, completed as a file for FILE and as a directory for DIR.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kCommandColumn = 12;  // width of a command's name in the command list

struct Option {
  std::vector<std::string> names;  // "-h", "--help"
  std::string argument;            // "FILE", "DIR", "N"; empty for a flag
  std::string text;                // its description, the lines joined
};

struct HelpText {
  std::string name;  // "dxfkrd", "convert"
  std::string summary;
  std::vector<std::string> commands;
  std::vector<std::string> operands;
  std::vector<std::string> words;
  std::vector<std::string> keys;
  std::vector<std::string> source;  // the first operand's kinds; empty: as the others
  std::map<std::string, std::vector<std::string>> values;  // of each key that has a list
  std::vector<std::string> helpLines;    // as printed, "@command-list" still in place
  std::vector<std::string> manualLines;  // below "@manual"
};

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::size_t Indentation(const std::string& line) {
  std::size_t n = line.find_first_not_of(' ');
  return n == std::string::npos ? line.size() : n;
}

// Reads DIR/NAME.txt. False (with a message) when it cannot be read or holds
// an unknown "@" line.
bool ReadHelpText(const std::string& directory, const std::string& name, HelpText& help) {
  std::string path = directory + "/" + name + ".txt";
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "help_generator: cannot read %s\n", path.c_str());
    return false;
  }
  help.name = name;
  bool manual = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "@command-list" || line[0] != '@') {
      (manual ? help.manualLines : help.helpLines).push_back(line);
      continue;
    }
    std::size_t space = line.find(' ');
    std::string key = line.substr(0, space);
    std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "@summary") {
      help.summary = value;
    } else if (key == "@commands") {
      help.commands = SplitWords(value);
    } else if (key == "@operands") {
      help.operands = SplitWords(value);
    } else if (key == "@words") {
      help.words = SplitWords(value);
    } else if (key == "@keys") {
      help.keys = SplitWords(value);
    } else if (key == "@source") {
      help.source = SplitWords(value);
    } else if (key == "@values") {
      std::vector<std::string> words = SplitWords(value);
      if (words.size() < 2) {
        std::fprintf(stderr, "help_generator: %s: @values needs a key and its values\n", path.c_str());
        return false;
      }
      help.values[words[0]].assign(words.begin() + 1, words.end());
    } else if (key == "@manual") {
      manual = true;
    } else {
      std::fprintf(stderr, "help_generator: %s: unknown line %s\n", path.c_str(), line.c_str());
      return false;
    }
  }
  return true;
}

// The program's text and those of its commands.
bool ReadProgram(const std::string& directory, const std::string& name, HelpText& program,
                 std::vector<HelpText>& commands) {
  if (!ReadHelpText(directory, name, program)) return false;
  for (const std::string& command : program.commands) {
    commands.emplace_back();
    if (!ReadHelpText(directory, command, commands.back())) return false;
  }
  return true;
}

// The help text as printed.
std::string PrintedHelp(const HelpText& help, const std::vector<HelpText>& commands) {
  std::string text;
  for (const std::string& line : help.helpLines) {
    if (line != "@command-list") {
      text += line + "\n";
      continue;
    }
    for (const HelpText& command : commands) {
      char entry[256];
      std::snprintf(entry, sizeof entry, "  %-*s %s\n", kCommandColumn, command.name.c_str(),
                    command.summary.c_str());
      text += entry;
    }
  }
  return text;
}

// An entry line "  TERM  TEXT": splits it; false for other lines.
bool SplitEntry(const std::string& line, std::string& term, std::string& text) {
  if (Indentation(line) != 2 || line.size() <= 2) return false;
  std::size_t gap = line.find("  ", 2);
  term = line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2);
  text.clear();
  if (gap != std::string::npos) {
    std::size_t start = line.find_first_not_of(' ', gap);
    if (start != std::string::npos) text = line.substr(start);
  }
  return true;
}

std::vector<Option> OptionsOf(const HelpText& help) {
  std::vector<Option> options;
  bool inOption = false;
  for (const std::string& line : help.helpLines) {
    std::string term;
    std::string text;
    if (inOption && Indentation(line) > 2 && Indentation(line) < line.size()) {
      options.back().text += ' ';
      options.back().text += line.substr(Indentation(line));
      continue;
    }
    inOption = SplitEntry(line, term, text) && term[0] == '-';
    if (!inOption) continue;
    Option option;
    option.text = text;
    std::istringstream names(term);
    for (std::string part; std::getline(names, part, ',');) {
      std::vector<std::string> words = SplitWords(part);
      if (words.empty()) continue;
      option.names.push_back(words[0]);
      if (words.size() > 1) option.argument = words[1];
    }
    options.push_back(option);
  }
  return options;
}

// ---- C++ header -------------------------------------------------------

std::string CppLiteral(const std::string& text) {
  std::string out = "\n    \"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n\"\n    \"";
      continue;
    }
    out += c;
  }
  out += "\"";
  return out;
}

// "convert-dir" gives kConvertDirUsage.
std::string ConstantName(const std::string& name) {
  std::string constant = "k";
  bool upper = true;
  for (char c : name) {
    if (c == '-') {
      upper = true;
      continue;
    }
    constant += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return constant + "Usage";
}

bool WriteHeader(const std::string& directory, const std::vector<std::string>& programs, std::ostream& out) {
  out << "// The --help texts, made from src/cli/help/*.txt when the program is\n"
         "// built (the manual pages and completions come from the same texts).\n"
         "#pragma once\n\nnamespace dxfkrd {\n";
  for (const std::string& name : programs) {
    HelpText program;
    std::vector<HelpText> commands;
    if (!ReadProgram(directory, name, program, commands)) return false;
    out << "\ninline constexpr char " << ConstantName(name) << "[] =" << CppLiteral(PrintedHelp(program, commands))
        << ";\n";
    for (const HelpText& command : commands) {
      out << "\ninline constexpr char " << ConstantName(command.name)
          << "[] =" << CppLiteral(PrintedHelp(command, {})) << ";\n";
    }
  }
  out << "\n}  // namespace dxfkrd\n";
  return true;
}

// ---- manual page ------------------------------------------------------

// Text for roff: backslashes escaped, the hyphens of options and of a lone
// "-" as minus signs, a control character at the start of a line guarded.
std::string Roff(const std::string& text) {
  std::string out;
  bool optionWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool wordStart = i == 0 || std::string(" ([\"'=|").find(text[i - 1]) != std::string::npos;
    if (c == ' ') optionWord = false;
    if (c == '-' && wordStart) optionWord = true;
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && optionWord) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// A synopsis line or a list entry's term: literal words (options, names of
// commands and keys) in bold, the words that stand for something (FILE,
// SOURCE) in italics.
std::string StyledTerm(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsWordChar(text[i]) || (text[i] == '-' && (i + 1 == text.size() || !IsWordChar(text[i + 1])))) {
      std::size_t end = i + 1;
      while (end < text.size() && !IsWordChar(text[end])) ++end;
      out += Roff(text.substr(i, end - i));
      i = end;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    std::string word = text.substr(i, end - i);
    bool placeholder = std::any_of(word.begin(), word.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); }) &&
                       std::none_of(word.begin(), word.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }) &&
                       word.size() > 1 && !(word[0] == 'F' && std::isdigit(static_cast<unsigned char>(word[1])));
    out += placeholder ? "\\fI" : "\\fB";
    out += Roff(word);
    out += "\\fR";
    i = end;
  }
  return out;
}

bool IsSectionLine(const std::string& line) {
  return line.size() > 1 && std::all_of(line.begin(), line.end(), [](char c) {
           return std::isupper(static_cast<unsigned char>(c)) || c == ' ';
         });
}

// The help text's lines as roff, from the first line after the synopsis;
// "@command-list" becomes a list of the commands.
void WriteBlocks(const std::vector<std::string>& lines, const std::vector<HelpText>& commands, std::ostream& out) {
  enum class Block { kNone, kText, kEntry, kUsage, kLiteral } block = Block::kNone;
  auto end = [&] {
    if (block == Block::kUsage) out << ".fi\n";
    if (block == Block::kLiteral) out << ".fi\n.RE\n";
    block = Block::kNone;
  };
  for (const std::string& line : lines) {
    std::string term;
    std::string text;
    std::size_t indentation = Indentation(line);
    if (line == "@command-list") {
      end();
      for (const HelpText& command : commands) {
        out << ".TP\n" << StyledTerm(command.name) << "\n" << Roff(command.summary) << "\n";
      }
      block = Block::kEntry;
    } else if (indentation == line.size()) {
      end();
    } else if (StartsWith(line, "Usage: ")) {
      end();
      out << ".PP\n.nf\n" << StyledTerm(line.substr(7)) << "\n";
      block = Block::kUsage;
    } else if (block == Block::kUsage && indentation > 0) {
      out << StyledTerm(line.substr(indentation)) << "\n";
    } else if (block == Block::kEntry && indentation > 2) {
      out << Roff(line.substr(indentation)) << "\n";
    } else if (indentation >= 4) {
      if (block != Block::kLiteral) {
        end();
        out << ".PP\n.RS 4\n.nf\n";
        block = Block::kLiteral;
      }
      out << Roff(line.substr(4)) << "\n";
    } else if (SplitEntry(line, term, text)) {
      if (block != Block::kEntry) end();
      out << ".TP\n" << StyledTerm(term) << "\n";
      if (!text.empty()) out << Roff(text) << "\n";
      block = Block::kEntry;
    } else if (IsSectionLine(line)) {
      end();
      out << ".SH " << line << "\n";
    } else {
      if (block != Block::kText) {
        end();
        out << ".PP\n";
        block = Block::kText;
      }
      out << Roff(line) << "\n";
    }
  }
  end();
}

// The help lines without the synopsis at their top.
std::vector<std::string> WithoutUsage(const std::vector<std::string>& lines) {
  std::size_t first = 0;
  if (first < lines.size() && StartsWith(lines[first], "Usage: ")) {
    ++first;
    while (first < lines.size() && Indentation(lines[first]) > 0 && Indentation(lines[first]) < lines[first].size()) {
      ++first;
    }
  }
  return {lines.begin() + static_cast<long>(first), lines.end()};
}

std::vector<std::string> UsageLines(const HelpText& help) {
  std::vector<std::string> usage;
  for (const std::string& line : help.helpLines) {
    if (StartsWith(line, "Usage: ")) {
      usage.push_back(line.substr(7));
    } else if (!usage.empty() && Indentation(line) > 0 && Indentation(line) < line.size()) {
      usage.push_back(line.substr(Indentation(line)));
    } else if (!usage.empty()) {
      break;
    }
  }
  return usage;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool WriteManual(const std::string& directory, const std::string& name, const std::string& version,
                 std::ostream& out) {
  HelpText program;
  std::vector<HelpText> commands;
  if (!ReadProgram(directory, name, program, commands)) return false;
  out << ".\\\" The manual page of " << name << ", made from its help texts when it is built.\n"
      << ".TH " << Upper(name) << " 1 \"\" \"" << name << " " << version << "\" \"User Commands\"\n"
      << ".SH NAME\n" << Roff(name) << " \\- " << Roff(program.summary) << "\n"
      << ".SH SYNOPSIS\n.nf\n";
  for (const std::string& line : UsageLines(program)) out << StyledTerm(line) << "\n";
  for (const HelpText& command : commands) {
    for (const std::string& line : UsageLines(command)) out << StyledTerm(line) << "\n";
  }
  out << ".fi\n.SH DESCRIPTION\n";
  WriteBlocks(WithoutUsage(program.helpLines), commands, out);
  if (!commands.empty()) out << ".SH COMMANDS\n";
  for (const HelpText& command : commands) {
    out << ".SS \"" << Roff(name + " " + command.name) << "\"\n";
    WriteBlocks(command.helpLines, {}, out);
    WriteBlocks(command.manualLines, {}, out);
  }
  WriteBlocks(program.manualLines, commands, out);
  return true;
}

// ---- completion -------------------------------------------------------

std::string Joined(const std::vector<std::string>& words, const std::string& separator = " ") {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
  return text;
}

std::vector<std::string> OptionNames(const std::vector<Option>& options) {
  std::vector<std::string> names;
  for (const Option& option : options) names.insert(names.end(), option.names.begin(), option.names.end());
  return names;
}

// "*.dxf *.krd" gives "dxf|DXF|krd|KRD".
std::string ExtensionPattern(const std::vector<std::string>& operands) {
  std::vector<std::string> extensions;
  for (const std::string& operand : operands) {
    if (!StartsWith(operand, "*.")) continue;
    extensions.push_back(operand.substr(2));
    extensions.push_back(Upper(operand.substr(2)));
  }
  return Joined(extensions, "|");
}

std::string BashOperandCompletion(const std::vector<std::string>& kinds) {
  if (std::find(kinds.begin(), kinds.end(), "directories") != kinds.end()) return "_filedir -d";
  std::string pattern = ExtensionPattern(kinds);
  if (!pattern.empty()) return "_filedir '@(" + pattern + ")'";
  if (std::find(kinds.begin(), kinds.end(), "files") != kinds.end()) return "_filedir";
  return ":";
}

// The shell function that completes the program: "_dxfkrd".
std::string CompletionFunction(const std::string& name) {
  std::string function = "_" + name;
  std::replace(function.begin(), function.end(), '-', '_');
  return function;
}

bool WriteBash(const std::string& directory, const std::string& name, std::ostream& out) {
  HelpText program;
  std::vector<HelpText> commands;
  if (!ReadProgram(directory, name, program, commands)) return false;
  std::string function = CompletionFunction(name);
  std::vector<std::string> commandNames;
  for (const HelpText& command : commands) commandNames.push_back(command.name);
  out << "# bash completion for " << name << ", made from its help texts when it is built.\n"
      << function << "() {\n"
      << "  local cur prev words cword\n"
      << "  _init_completion -s || return\n";
  if (commands.empty()) {
    out << "  if [[ $cur == -* ]]; then\n"
        << "    COMPREPLY=($(compgen -W '" << Joined(OptionNames(OptionsOf(program))) << "' -- \"$cur\"))\n"
        << "    return\n  fi\n  _filedir -d\n}\n";
  } else {
    out << "  if ((cword == 1)); then\n"
        << "    COMPREPLY=($(compgen -W '" << Joined(commandNames) << " "
        << Joined(OptionNames(OptionsOf(program))) << "' -- \"$cur\"))\n"
        << "    return\n  fi\n"
        << "  local operands=() i\n"
        << "  case ${words[1]} in\n";
    for (const HelpText& command : commands) {
      std::vector<Option> options = OptionsOf(command);
      std::vector<std::string> withArgument;
      out << "    " << command.name << ")\n";
      for (const Option& option : options) {
        if (option.argument.empty()) continue;
        std::string action = option.argument == "DIR" ? "_filedir -d" : option.argument == "FILE" ? "_filedir" : ":";
        out << "      [[ $prev == @(" << Joined(option.names, "|") << ") ]] && { " << action << "; return; }\n";
        withArgument.insert(withArgument.end(), option.names.begin(), option.names.end());
      }
      // The operands so far, without the options and their arguments.
      if (!command.words.empty() || !command.keys.empty() || !command.source.empty()) {
        out << "      for ((i = 2; i < cword; i++)); do\n"
            << "        case ${words[i]} in\n";
        if (!withArgument.empty()) out << "          " << Joined(withArgument, "|") << ") ((i++)) ;;\n";
        out << "          -*) ;;\n"
            << "          *) operands+=(\"${words[i]}\") ;;\n"
            << "        esac\n"
            << "      done\n";
      }
      out << "      $split && return\n"
          << "      if [[ $cur == -* ]]; then\n"
          << "        COMPREPLY=($(compgen -W '" << Joined(OptionNames(options)) << "' -- \"$cur\"))\n"
          << "        return\n      fi\n";
      if (!command.words.empty()) {
        out << "      if ((${#operands[@]} == 0)); then\n"
            << "        COMPREPLY=($(compgen -W '" << Joined(command.words) << "' -- \"$cur\"))\n"
            << "        return\n      fi\n";
      }
      if (!command.keys.empty()) {
        std::vector<std::string> keys;
        for (const std::string& key : command.keys) keys.push_back(key + "=");
        out << "      if [[ ${operands[0]} == set && $cur != *=* ]]; then\n"
            << "        COMPREPLY=($(compgen -W '" << Joined(keys) << "' -- \"$cur\"))\n"
            << "        compopt -o nospace\n"
            << "        return\n      fi\n";
        if (!command.values.empty()) {
          // After KEY=, the values of the key; bash replaces only what
          // follows the "=", a break between words for it.
          out << "      if [[ ${operands[0]} == set ]]; then\n"
              << "        case ${cur%%=*} in\n";
          for (const auto& [key, values] : command.values) {
            out << "          " << key << ") COMPREPLY=($(compgen -W '" << Joined(values) << "' -- \"${cur#*=}\")) ;;\n";
          }
          out << "        esac\n"
              << "        return\n      fi\n";
        }
      }
      if (!command.source.empty()) {
        out << "      if ((${#operands[@]} == 0)); then\n"
            << "        " << BashOperandCompletion(command.source) << "\n"
            << "        return\n      fi\n";
      }
      out << "      " << BashOperandCompletion(command.operands) << "\n      ;;\n";
    }
    out << "  esac\n}\n";
  }
  out << "complete -F " << function << " " << name << "\n";
  return true;
}

// A description for zsh's brackets: up to the first ";" or "(", without
// the characters that zsh's specifications give a meaning.
std::string ZshDescription(const std::string& text) {
  std::string out;
  std::string shortText = text.substr(0, text.find_first_of(";("));
  while (!shortText.empty() && shortText.back() == ' ') shortText.pop_back();
  for (char c : shortText) {
    if (c == '[') c = '(';
    if (c == ']') c = ')';
    if (c == ':' || c == '\'' || c == '\\') continue;
    out += c;
  }
  return out;
}

std::string ZshOperandAction(const std::vector<std::string>& kinds) {
  if (std::find(kinds.begin(), kinds.end(), "directories") != kinds.end()) return "_files -/";
  std::vector<std::string> extensions;
  for (const std::string& operand : kinds) {
    if (StartsWith(operand, "*.")) extensions.push_back(operand.substr(2));
  }
  if (!extensions.empty()) return "_files -g \"*.(#i)(" + Joined(extensions, "|") + ")(-.)\"";
  if (std::find(kinds.begin(), kinds.end(), "files") != kinds.end()) return "_files";
  return " ";
}

void WriteZshArguments(const std::vector<Option>& options, std::ostream& out) {
  for (const Option& option : options) {
    std::string description = std::string("[").append(ZshDescription(option.text)).append("]");
    std::string argument;
    if (!option.argument.empty()) {
      std::string action = option.argument == "DIR" ? "_files -/" : option.argument == "FILE" ? "_files" : " ";
      argument = std::string(":").append(option.argument).append(":").append(action);
    }
    std::string equals = option.argument.empty() ? "" : "=";
    if (option.names.size() == 1) {
      out << "    '" << option.names[0] << equals << description << argument << "' \\\n";
    } else {
      out << "    '(" << Joined(option.names) << ")'{" << Joined(option.names, ",") << "}'" << description
          << argument << "' \\\n";
    }
  }
}

bool WriteZsh(const std::string& directory, const std::string& name, std::ostream& out) {
  HelpText program;
  std::vector<HelpText> commands;
  if (!ReadProgram(directory, name, program, commands)) return false;
  std::string function = CompletionFunction(name);
  out << "#compdef " << name << "\n"
      << "# zsh completion for " << name << ", made from its help texts when it is built.\n"
      << function << "() {\n";
  if (commands.empty()) {
    out << "  _arguments -s \\\n";
    WriteZshArguments(OptionsOf(program), out);
    out << "    '::directory:_files -/'\n}\n";
  } else {
    out << "  local -a commands\n  commands=(\n";
    for (const HelpText& command : commands) {
      out << "    '" << command.name << ":" << ZshDescription(command.summary) << "'\n";
    }
    out << "  )\n"
        << "  if ((CURRENT == 2)); then\n"
        << "    _describe -t commands 'command' commands\n";
    for (const Option& option : OptionsOf(program)) {
      out << "    compadd -- " << Joined(option.names) << "\n";
    }
    out << "    return\n  fi\n"
        << "  local command=$words[2]\n"
        << "  shift words\n  ((CURRENT--))\n"
        << "  case $command in\n";
    for (const HelpText& command : commands) {
      out << "  " << command.name << ")\n    _arguments -s \\\n";
      WriteZshArguments(OptionsOf(command), out);
      if (!command.words.empty()) {
        std::vector<std::string> keys;
        for (const std::string& key : command.keys) keys.push_back(key + "=");
        out << "    '1:action:(" << Joined(command.words) << ")' \\\n";
        out << "    '*:key:{(( ${words[(I)set]} )) && compadd -S \"\" -- " << Joined(keys) << "}'\n";
      } else if (!command.source.empty()) {
        out << "    '1:source:" << ZshOperandAction(command.source) << "' \\\n";
        out << "    '*:operand:" << ZshOperandAction(command.operands) << "'\n";
      } else {
        out << "    '*:operand:" << ZshOperandAction(command.operands) << "'\n";
      }
      out << "    ;;\n";
    }
    out << "  esac\n}\n";
  }
  out << function << " \"$@\"\n";
  return true;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "help_generator: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

int Usage() {
  std::fputs(
      "Usage: help_generator header DIR OUT.h PROGRAM...\n"
      "       help_generator man DIR PROGRAM VERSION OUT\n"
      "       help_generator bash|zsh DIR PROGRAM OUT\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 4) return Usage();
  const std::string& kind = args[0];
  const std::string& directory = args[1];
  std::ostringstream text;
  bool made = false;
  std::string outPath;
  if (kind == "header") {
    outPath = args[2];
    made = WriteHeader(directory, {args.begin() + 3, args.end()}, text);
  } else if (kind == "man" && args.size() == 5) {
    outPath = args[4];
    made = WriteManual(directory, args[2], args[3], text);
  } else if (kind == "bash") {
    outPath = args[3];
    made = WriteBash(directory, args[2], text);
  } else if (kind == "zsh") {
    outPath = args[3];
    made = WriteZsh(directory, args[2], text);
  } else {
    return Usage();
  }
  if (!made) return 1;
  return WriteFile(outPath, text.str()) ? 0 : 1;
}
