// Compiling a script: the lexer and parser behind one call that never throws.
#include "tools/rc/rc_compiler.h"
#include "tools/rc/rc_parser.h"

#include <fstream>
#include <iterator>

namespace tools::rc {

// Any CompileError thrown while lexing or parsing, including one raised inside a nested #include,
// is caught here, so a failed compile leaves module empty and error filled. Exceptions of other
// types still propagate to the caller.
CompileResult compile(const std::string& text, const std::string& file_name,
                      const FileReader& read_file, const std::vector<std::string>& include_dirs) {
    CompileResult result;
    try {
        Lexer lexer(text, file_name, read_file, include_dirs);
        Parser parser(lexer);
        result.module = parser.parse();
    } catch (const CompileError& e) {
        result.error = e.what();
    }
    return result;
}

std::optional<std::string> read_disk_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Reads in binary mode, so CRLF line endings reach the lexer unchanged. The lexer skips '\r'
    // as a blank, and trim() in the lexer removes it from directive lines.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tools::rc
