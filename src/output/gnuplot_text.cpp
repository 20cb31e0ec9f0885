#include "output/gnuplot_text.h"

#include <cctype>
#include <cstddef>
#include <vector>

namespace morvex {

namespace {

struct Piece {
  enum Kind { WORD, STRING, MARK } kind = MARK;
  std::string text;  // a string's characters as gnuplot reads them
};

bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The text as gnuplot's scanner splits it: words, strings (decoded) and
// single marks. An unclosed string runs to the end, as gnuplot takes nothing
// after it either.
std::vector<Piece> Pieces(const std::string& text) {
  std::vector<Piece> pieces;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      ++i;
    } else if (WordChar(c)) {
      const std::size_t begin = i;
      while (i < n && WordChar(text[i])) ++i;
      pieces.push_back({Piece::WORD, text.substr(begin, i - begin)});
    } else if (c == '\'') {
      std::string s;
      for (++i; i < n; ++i) {
        if (text[i] != '\'') {
          s += text[i];
        } else if (i + 1 < n && text[i + 1] == '\'') {
          s += '\'';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      pieces.push_back({Piece::STRING, s});
    } else if (c == '"') {
      std::string s;
      for (++i; i < n && text[i] != '"'; ++i) {
        if (text[i] != '\\' || i + 1 >= n) {
          s += text[i];
          continue;
        }
        // Octal and hexadecimal escapes make any character: decode them, so
        // that "\074" is seen as the '<' it is.
        const char e = text[++i];
        if (e >= '0' && e <= '7') {
          int v = 0;
          for (int k = 0; k < 3 && i < n && text[i] >= '0' && text[i] <= '7'; ++k, ++i) v = v * 8 + (text[i] - '0');
          --i;
          s += static_cast<char>(v);
        } else if (e == 'x') {
          int v = 0;
          while (i + 1 < n && std::isxdigit(static_cast<unsigned char>(text[i + 1])) != 0) {
            const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(text[++i])));
            v = v * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
          }
          s += static_cast<char>(v);
        } else {
          s += e;
        }
      }
      if (i < n) ++i;
      pieces.push_back({Piece::STRING, s});
    } else {
      pieces.push_back({Piece::MARK, std::string(1, c)});
      ++i;
    }
  }
  return pieces;
}

struct Danger {
  const char* name;
  const char* why;
};

// Commands that reach beyond the plot, by their full names; any abbreviation
// of them at the start of a command is refused too.
constexpr Danger kCommands[] = {
    {"load", "reads commands from a file"},
    {"call", "reads commands from a file"},
    {"eval", "runs a text as commands"},
    {"evaluate", "runs a text as commands"},
    {"shell", "starts a shell"},
    {"system", "runs a program"},
    {"save", "writes a file"},
    {"update", "writes a file"},
    {"history", "writes a file or runs earlier commands again"},
    {"fit", "writes the file fit.log"},
    {"cd", "changes the folder the plots are written into"},
    {"import", "loads a library of machine code"},
    {"bind", "binds commands to keys of the window"},
};

// Options of "set" that write or load files.
constexpr Danger kSetOptions[] = {
    {"output", "writes the plot into a file of its choosing"},
    {"print", "sends print into a file"},
    {"table", "writes the plot as a table into a file"},
    {"loadpath", "sets where load finds files"},
    {"fit", "writes a log file"},
    {"history", "writes a history file"},
};

bool IsPrefixOf(const std::string& word, const char* name) {
  std::size_t i = 0;
  for (; i < word.size(); ++i) {
    if (name[i] == 0 || std::tolower(static_cast<unsigned char>(word[i])) != name[i]) return false;
  }
  return i > 0;
}

const Danger* Abbreviated(const std::string& word, const Danger* begin, const Danger* end) {
  for (const Danger* d = begin; d != end; ++d) {
    if (IsPrefixOf(word, d->name)) return d;
  }
  return nullptr;
}

// "\"lo\" (load), which reads commands from a file": the word as written,
// the name it stands for when abbreviated, and why it is refused.
std::string Named(const std::string& written, const std::string& name, const char* why) {
  return "\"" + written + "\"" + (written != name ? " (" + name + ")" : std::string()) + ", which " + why;
}

// Why a string would be dangerous where a file name is read, or empty.
std::string StringDanger(const std::string& s) {
  for (char c : s) {
    if (c == '<' || c == '|') {
      return std::string("the string \"") + s + "\", a pipe: used as a file name, a string with '" + c +
             "' runs a program";
    }
    if (c == '`') return "a command between backquotes, which gnuplot runs";
  }
  if (s.find("%c") != std::string::npos) {
    return "the format %c, which builds characters (a '<' or a '|' of a pipe) that no check can see";
  }
  return {};
}

}  // namespace

std::string GnuplotTextDanger(const std::string& text, GnuplotPlace place) {
  // Backquotes are replaced by a program's output anywhere, even in strings.
  if (text.find('`') != std::string::npos) return "a command between backquotes, which gnuplot runs";
  const std::vector<Piece> pieces = Pieces(text);
  bool commandStart = place == GnuplotPlace::COMMANDS;
  std::size_t commandAfter = pieces.size();  // a condition's ")": a command follows it
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    const bool atStart = commandStart || i == commandAfter;
    commandStart = false;
    if (p.kind == Piece::STRING) {
      const std::string danger = StringDanger(p.text);
      if (!danger.empty()) return danger;
      continue;
    }
    if (p.kind == Piece::MARK) {
      const char c = p.text[0];
      if (c == '!' && !(i + 1 < pieces.size() && pieces[i + 1].text == "=")) {
        return "a shell escape '!', which runs the rest of the command as a program";
      }
      if (c == '@') return "a macro '@', which runs the text of a variable as commands";
      if (c == ';' || c == '{' || c == '}') commandStart = true;
      continue;
    }
    // Functions and commands are refused by their full names anywhere, in
    // case a command hides after a condition.
    for (const Danger& d : kCommands) {
      if (p.text == d.name) return Named(p.text, d.name, d.why);
    }
    if (!atStart) continue;
    if (const Danger* d = Abbreviated(p.text, std::begin(kCommands), std::end(kCommands))) {
      return Named(p.text, d->name, d->why);
    }
    if ((p.text == "set" || p.text == "se") && i + 1 < pieces.size() && pieces[i + 1].kind == Piece::WORD) {
      if (const Danger* d = Abbreviated(pieces[i + 1].text, std::begin(kSetOptions), std::end(kSetOptions))) {
        return Named("set " + pieces[i + 1].text, std::string("set ") + d->name, d->why);
      }
    }
    // "if (...) command" and "else command": the command starts after them.
    if (p.text == "if" || p.text == "while") {
      if (i + 1 < pieces.size() && pieces[i + 1].text == "(") {
        int depth = 0;
        std::size_t k = i + 1;
        for (; k < pieces.size(); ++k) {
          if (pieces[k].kind != Piece::MARK) continue;
          if (pieces[k].text == "(") ++depth;
          if (pieces[k].text == ")" && --depth == 0) break;
        }
        commandAfter = k + 1;
      }
    } else if (p.text == "else") {
      commandStart = true;
    }
  }
  return {};
}

}  // namespace morvex
