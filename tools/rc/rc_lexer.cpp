// Resource-script lexer and the preprocessor directives it knows: #include, #define, #undef
// and #pragma (ignored).
#include "tools/rc/rc_lexer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace tools::rc {

namespace {

// Headers whose names the compiler knows itself; including them adds nothing.
constexpr std::array<std::string_view, 5> k_builtin_headers = {"afxres.h", "winres.h", "windows.h",
                                                               "winresrc.h", "winuser.h"};

// The casts to unsigned char keep bytes above 0x7F from reaching the <cctype> functions as
// negative values.
bool is_name_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The trailing slash is kept so that folder + name joins directly. For example, "res/app.rc" gives
// "res/", and a bare "app.rc" gives an empty string, so its includes are tried as written.
std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Only spaces, tabs and CRs are removed, and an all-blank string gives an empty one.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

Lexer::Lexer(const std::string& text, const std::string& file_name, FileReader read_file,
             std::vector<std::string> include_dirs)
    : m_read_file(std::move(read_file)), m_include_dirs(std::move(include_dirs)) {
    // The main script is the bottom of the source stack; next() never pops it, so it is always
    // there to return the final end token.
    m_sources.push_back(std::make_unique<Source>(Source{text, file_name}));
}

std::pair<std::string, std::string> Lexer::open_relative(const std::string& raw_name,
                                                         const Location& where) const {
    // Backslashes become '/' so that Windows-style names work. For example, "..\icons\app.ico"
    // named from "res/app.rc" is first tried as "res/../icons/app.ico" and then as
    // "<dir>/../icons/app.ico" for each include dir in order.
    std::string name = raw_name;
    for (auto& c : name)
        if (c == '\\')
            c = '/';
    std::vector<std::string> candidates;
    if (!name.empty() && name[0] == '/')
        candidates.push_back(name);
    else {
        candidates.push_back(folder_of(where.file) + name);
        for (const auto& dir : m_include_dirs)
            candidates.push_back(dir + "/" + name);
    }
    // The first candidate that reads wins. Its path is returned along with the content so that
    // files included from it resolve relative to its own folder. With no reader set, every
    // candidate counts as unreadable.
    for (const auto& path : candidates)
        if (auto content = m_read_file ? m_read_file(path) : std::nullopt)
            return {path, *content};
    // The message quotes the name as written in the script, not any of the candidate paths.
    throw CompileError(where, "cannot open '" + raw_name + "'");
}

// Stops at '\n' without consuming it, so skip_blanks_and_comments later counts that line and marks
// the next line start. A backslash-newline continuation is joined here and counted as a line.
std::string Lexer::rest_of_line(Source& s) {
    std::string out;
    while (s.pos < s.text.size() && s.text[s.pos] != '\n') {
        // A backslash at the end of a line continues the directive.
        if (s.text[s.pos] == '\\' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '\n') {
            s.pos += 2;
            ++s.line;
            continue;
        }
        out += s.text[s.pos++];
    }
    // Drop a trailing // comment.
    if (auto c = out.find("//"); c != std::string::npos)
        out.erase(c);
    return out;
}

void Lexer::directive(Source& s) {
    // The location is taken before rest_of_line, which can advance s.line over continuations, so
    // errors point at the line holding the '#'.
    const Location where{s.file, s.line};
    ++s.pos; // '#'
    // The text after '#' is trimmed, so "#  define X 1" is read the same as "#define X 1". The
    // directive word is the run of name characters that follows.
    std::string line = trim(rest_of_line(s));
    std::size_t i = 0;
    while (i < line.size() && is_name_char(line[i]))
        ++i;
    const std::string word = line.substr(0, i);
    const std::string arg = trim(line.substr(i));

    if (word == "pragma")
        return;
    if (word == "define") {
        std::size_t n = 0;
        while (n < arg.size() && is_name_char(arg[n]))
            ++n;
        if (n == 0 || !is_name_start(arg[0]))
            throw CompileError(where, "#define needs a name");
        const std::string name = arg.substr(0, n);
        // The value is lexed by lex_one on a temporary source. at_line_start is false there so a
        // '#' in the value is not taken as a directive, and the line is set to the directive's
        // line so errors point there. The tokens are stored unevaluated; the parser evaluates them
        // on each use. A later #define of the same name replaces this one, and an empty value is
        // stored as an empty list, which the parser refuses when the name is used.
        Source value_source{arg.substr(n), where.file};
        value_source.line = where.line;
        value_source.at_line_start = false;
        std::vector<Token> tokens;
        for (Token t = lex_one(value_source); t.kind != TokenKind::end; t = lex_one(value_source))
            tokens.push_back(std::move(t));
        m_defines[name] = std::move(tokens);
        return;
    }
    if (word == "undef") {
        // #undef of a name that was never defined does nothing.
        m_defines.erase(arg);
        return;
    }
    if (word == "include") {
        if (arg.size() < 2 || !((arg.front() == '"' && arg.back() == '"') ||
                                (arg.front() == '<' && arg.back() == '>')))
            throw CompileError(where, "#include needs a \"file\"");
        const std::string name = arg.substr(1, arg.size() - 2);
        // These headers are skipped because the parser knows their names through find_style and
        // k_builtin_names.
        for (auto builtin : k_builtin_headers)
            if (name == builtin)
                return;
        // m_sources holds only the current chain of open files, because finished includes are
        // popped. The main script plus 32 nested includes is the most allowed.
        if (m_sources.size() > 32)
            throw CompileError(where, "#include nested too deeply");
        auto [path, content] = open_relative(name, where);
        // The new source is pushed while lex_one is still working on the including one through the
        // reference s. The unique_ptr keeps that Source in place if the vector reallocates.
        // m_switched_source tells lex_one to return an end token so that next() moves to the new
        // top.
        m_sources.push_back(std::make_unique<Source>(Source{std::move(content), path}));
        m_switched_source = true;
        return;
    }
    throw CompileError(where, "unknown directive #" + word);
}

// Only a real newline sets at_line_start. A '#' counts as a directive only when it is the first
// non-blank character after a newline (or at the start of the file); after a block comment that
// spans lines it does not.
void Lexer::skip_blanks_and_comments(Source& s) {
    while (s.pos < s.text.size()) {
        const char c = s.text[s.pos];
        if (c == '\n') {
            ++s.line;
            ++s.pos;
            s.at_line_start = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
            ++s.pos;
        } else if (c == '/' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '/') {
            // A line comment stops before its '\n', so the newline branch still counts the line.
            while (s.pos < s.text.size() && s.text[s.pos] != '\n')
                ++s.pos;
        } else if (c == '/' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '*') {
            // An unterminated comment is reported at the line where it opened, not at the end of
            // the file.
            const Location where{s.file, s.line};
            s.pos += 2;
            while (s.pos + 1 < s.text.size() &&
                   !(s.text[s.pos] == '*' && s.text[s.pos + 1] == '/')) {
                if (s.text[s.pos] == '\n')
                    ++s.line;
                ++s.pos;
            }
            if (s.pos + 1 >= s.text.size())
                throw CompileError(where, "unterminated comment");
            s.pos += 2;
        } else {
            return;
        }
    }
}

// A doubled quote "" stands for one quote character. Backslash escapes are decoded, and a raw
// newline or the end of the file before the closing quote is an error.
std::string Lexer::lex_string(Source& s, const Location& where) {
    std::string out;
    bool terminated_by_zero = false;
    ++s.pos; // opening quote
    for (;;) {
        if (s.pos >= s.text.size() || s.text[s.pos] == '\n')
            throw CompileError(where, "unterminated string");
        char c = s.text[s.pos++];
        if (c == '"') {
            if (s.pos < s.text.size() && s.text[s.pos] == '"') { // "" is one quote
                ++s.pos;
                c = '"';
            } else {
                break;
            }
        } else if (c == '\\') {
            if (s.pos >= s.text.size())
                throw CompileError(where, "unterminated string");
            const char e = s.text[s.pos++];
            switch (e) {
            case 'n':
                c = '\n';
                break;
            case 't':
                c = '\t';
                break;
            case 'r':
                c = '\r';
                break;
            case 'a':
                c = '\a';
                break;
            case '\\':
                c = '\\';
                break;
            case '"':
                c = '"';
                break;
            case 'x': {
                int value = 0, digits = 0;
                // At most two hex digits are read. For example, "\x4A" gives 4*16 + 10 = 74, and
                // in "\x414" the escape is 'A' (0x41) followed by a plain '4'.
                while (digits < 2 && s.pos < s.text.size() &&
                       std::isxdigit(static_cast<unsigned char>(s.text[s.pos]))) {
                    const char h = s.text[s.pos++];
                    value =
                        value * 16 + (std::isdigit(static_cast<unsigned char>(h))
                                          ? h - '0'
                                          : std::tolower(static_cast<unsigned char>(h)) - 'a' + 10);
                    ++digits;
                }
                if (digits == 0)
                    throw CompileError(where, "\\x needs hex digits");
                c = static_cast<char>(value);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    // Up to three octal digits are read. For example, "\101" gives 1*64 + 0*8 + 1
                    // = 65 ('A'), and "\0" gives a zero byte.
                    int value = e - '0', digits = 1;
                    while (digits < 3 && s.pos < s.text.size() && s.text[s.pos] >= '0' &&
                           s.text[s.pos] <= '7') {
                        value = value * 8 + (s.text[s.pos++] - '0');
                        ++digits;
                    }
                    c = static_cast<char>(value);
                } else {
                    throw CompileError(where, std::string("unknown escape \\") + e);
                }
            }
        }
        // A zero ends the value, as the strings of version blocks use it.
        if (c == '\0')
            terminated_by_zero = true;
        if (!terminated_by_zero)
            out += c;
    }
    return out;
}

Token Lexer::lex_one(Source& s) {
    for (;;) {
        // The loop repeats only after a directive that did not switch to an included file, to lex
        // the token that follows it.
        skip_blanks_and_comments(s);
        if (s.pos >= s.text.size())
            return Token{TokenKind::end, "", 0, {s.file, s.line}};
        // A '#' anywhere other than the start of a line falls through to the unexpected-character
        // error below.
        if (s.text[s.pos] == '#' && s.at_line_start) {
            directive(s);
            // After an #include the position stays just past the directive. An end token is
            // returned with m_switched_source still set, and next() reads it as "go to the new
            // source", not as the end of this file.
            if (m_switched_source)
                return Token{TokenKind::end, "", 0, {s.file, s.line}};
            continue;
        }
        s.at_line_start = false;
        Token t;
        t.where = {s.file, s.line};
        const char c = s.text[s.pos];
        if (is_name_start(c)) {
            const auto start = s.pos;
            while (s.pos < s.text.size() && is_name_char(s.text[s.pos]))
                ++s.pos;
            t.kind = TokenKind::name;
            t.text = s.text.substr(start, s.pos - start);
            return t;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            const auto start = s.pos;
            // Only decimal and 0x-prefixed hex are recognised; a leading zero does not mean octal,
            // so "010" is ten.
            int base = 10;
            if (c == '0' && s.pos + 1 < s.text.size() &&
                (s.text[s.pos + 1] == 'x' || s.text[s.pos + 1] == 'X')) {
                base = 16;
                s.pos += 2;
            }
            unsigned long long value = 0;
            std::size_t digits = 0;
            // Hex-digit characters are read until one is not valid in the base. In decimal, "12ab"
            // stops at 'a' with value 12, and the name-character check below then rejects it as
            // "bad number '12a'".
            while (s.pos < s.text.size() &&
                   std::isxdigit(static_cast<unsigned char>(s.text[s.pos]))) {
                const char d = s.text[s.pos];
                const int v = std::isdigit(static_cast<unsigned char>(d))
                                  ? d - '0'
                                  : std::tolower(static_cast<unsigned char>(d)) - 'a' + 10;
                if (v >= base)
                    break;
                value = value * static_cast<unsigned>(base) + static_cast<unsigned>(v);
                // The check runs after every digit, so the 64-bit value cannot overflow. Anything
                // above 4294967295, such as 0x100000000, is refused.
                if (value > 0xFFFFFFFFull)
                    throw CompileError(t.where, "number too large");
                ++s.pos;
                ++digits;
            }
            if (base == 16 && digits == 0)
                throw CompileError(t.where, "0x needs hex digits");
            // Any run of L/l/U/u suffix letters is skipped and has no effect on the value. For
            // example, "5UL" is 5, and the token text keeps the suffix.
            while (s.pos < s.text.size() && (s.text[s.pos] == 'L' || s.text[s.pos] == 'l' ||
                                             s.text[s.pos] == 'U' || s.text[s.pos] == 'u'))
                ++s.pos;
            if (s.pos < s.text.size() && is_name_char(s.text[s.pos]))
                throw CompileError(t.where,
                                   "bad number '" + s.text.substr(start, s.pos - start + 1) + "'");
            t.kind = TokenKind::number;
            t.number = static_cast<long long>(value);
            t.text = s.text.substr(start, s.pos - start);
            return t;
        }
        if (c == '"') {
            t.kind = TokenKind::string;
            t.text = lex_string(s, t.where);
            return t;
        }
        // These are the only operator characters. The parser uses '-' and '~' as unary operators
        // and '|' and '+' as binary ones; there is no '*', '/' or '&'.
        if (c == ',' || c == '|' || c == '(' || c == ')' || c == '-' || c == '+' || c == '~' ||
            c == '{' || c == '}') {
            ++s.pos;
            t.kind = TokenKind::punct;
            t.text = std::string(1, c);
            return t;
        }
        throw CompileError(t.where, std::string("unexpected character '") + c + "'");
    }
}

// A finished included file is popped and the including file continues just after its #include
// line. The main script's end token is returned as is, again on each further call.
Token Lexer::next() {
    while (!m_sources.empty()) {
        Source& s = *m_sources.back();
        Token t = lex_one(s);
        if (t.kind != TokenKind::end)
            return t;
        // An end token here was caused by an #include, so the loop continues and reads the first
        // token of the file just pushed.
        if (m_switched_source) {
            m_switched_source = false;
            continue; // go on in the included file
        }
        if (m_sources.size() == 1)
            return t;
        m_sources.pop_back();
    }
    return Token{};
}

} // namespace tools::rc
