// Resource-script statements: LANGUAGE, ICON, DIALOG, DIALOGEX, STRINGTABLE, VERSIONINFO.
#include "tools/rc/rc_parser.h"
#include "ui/model/window_styles.h"
#include "ui/res/ico_decoder.h"

#include <algorithm>
#include <array>

namespace tools::rc {

namespace {

using namespace ui::model::style;

struct BuiltinName {
    std::string_view name;
    long long value;
};

// Names the compiler knows without a header: dialog results, version and language constants.
constexpr std::array<BuiltinName, 22> k_builtin_names = {{
    {"IDOK", 1},
    {"IDCANCEL", 2},
    {"IDABORT", 3},
    {"IDRETRY", 4},
    {"IDIGNORE", 5},
    {"IDYES", 6},
    {"IDNO", 7},
    {"IDC_STATIC", -1},
    {"VS_VERSION_INFO", 1},
    {"VS_FFI_FILEFLAGSMASK", 0x3F},
    {"VS_FF_DEBUG", 1},
    {"VOS__WINDOWS32", 0x4},
    {"VOS_NT_WINDOWS32", 0x40004},
    {"VFT_APP", 1},
    {"VFT_DLL", 2},
    {"VFT2_UNKNOWN", 0},
    {"LANG_NEUTRAL", 0},
    {"LANG_ENGLISH", 9},
    {"SUBLANG_NEUTRAL", 0},
    {"SUBLANG_DEFAULT", 1},
    {"SUBLANG_ENGLISH_US", 1},
    {"ID_HELP", 0xE146},
}};

// These memory options are accepted after a resource type and then discarded.
constexpr std::array<std::string_view, 7> k_memory_options = {
    "DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD", "LOADONCALL"};

struct ControlKeyword {
    std::string_view keyword;
    std::string_view class_name;
    std::uint32_t default_style;
};

// The class and default style of each keyword are OR'd into WS_CHILD | WS_VISIBLE. Every one of
// these controls takes its text string first.
constexpr std::array<ControlKeyword, 5> k_text_controls = {{
    {"LTEXT", "STATIC", SS_LEFT | WS_GROUP},
    {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP},
    {"CTEXT", "STATIC", SS_CENTER | WS_GROUP},
    {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP},
    {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP},
}};

// BEGIN and "{" are interchangeable, as are END and "}".
bool is_begin(const Token& t) {
    return (t.kind == TokenKind::name && t.text == "BEGIN") ||
           (t.kind == TokenKind::punct && t.text == "{");
}
bool is_end(const Token& t) {
    return (t.kind == TokenKind::name && t.text == "END") ||
           (t.kind == TokenKind::punct && t.text == "}");
}

} // namespace

// With a token list, the parser reads a #define's tokens instead of the lexer. end is the location
// reported once the list runs out, and expanding is the chain of names being expanded, used to
// find self-reference.
Parser::Parser(Lexer& lexer, std::vector<Token> tokens, Location end,
               std::vector<std::string> expanding)
    : m_lexer(lexer), m_tokens(std::move(tokens)), m_tokens_end(std::move(end)),
      m_expanding(std::move(expanding)) {}

// This is a one-token lookahead. The token stays in m_peeked until take() clears m_has_peeked. A
// token list that has run out yields end tokens located at m_tokens_end on every call.
const Token& Parser::peek() {
    if (!m_has_peeked) {
        if (m_tokens) {
            if (m_token_index < m_tokens->size()) {
                m_peeked = (*m_tokens)[m_token_index++];
            } else {
                m_peeked = Token{};
                m_peeked.where = m_tokens_end;
            }
        } else {
            m_peeked = m_lexer.next();
        }
        m_has_peeked = true;
    }
    return m_peeked;
}

// Returns a copy. m_peeked still holds the taken token afterwards, which is what the calls of
// fail(m_peeked, ...) after a take() rely on for their location.
Token Parser::take() {
    Token t = peek();
    m_has_peeked = false;
    return t;
}

void Parser::fail(const Token& at, const std::string& message) {
    throw CompileError(at.where, message);
}

bool Parser::accept_punct(const char* punct) {
    if (peek().kind == TokenKind::punct && peek().text == punct) {
        take();
        return true;
    }
    return false;
}

Token Parser::expect_punct(const char* punct) {
    if (peek().kind != TokenKind::punct || peek().text != punct)
        fail(peek(), std::string("expected '") + punct + "'");
    return take();
}

Token Parser::expect_string(const char* what) {
    if (peek().kind != TokenKind::string)
        fail(peek(), std::string("expected ") + what + " in double quotes");
    return take();
}

bool Parser::peek_name(const char* name) {
    return peek().kind == TokenKind::name && peek().text == name;
}

void Parser::expect_name(const char* name) {
    if (!peek_name(name))
        fail(peek(), std::string("expected ") + name);
    take();
}

// Resolution order is #define first, then style names from find_style, then k_builtin_names, so a
// #define can shadow IDOK or a style name. A define's tokens are parsed by a sub-parser as one
// whole expression. For example, "#define IDC_X (100 + 1)" gives 101. With "#define A B" and
// "#define B A", evaluating A pushes A, then B, then finds A already in the chain and fails.
long long Parser::name_value(const Token& name) {
    const auto& defines = m_lexer.defines();
    if (auto it = defines.find(name.text); it != defines.end()) {
        if (std::find(m_expanding.begin(), m_expanding.end(), name.text) != m_expanding.end())
            fail(name, "'" + name.text + "' is defined in terms of itself");
        if (it->second.empty())
            fail(name, "'" + name.text + "' is defined without a value");
        if (m_expanding.size() > 32)
            fail(name, "#define values nested too deeply");
        auto expanding = m_expanding;
        expanding.push_back(name.text);
        Parser value_parser(m_lexer, it->second, name.where, std::move(expanding));
        const long long value = value_parser.expression();
        // Tokens left after the expression, as in "#define X 1 2", make the define unusable as a
        // value.
        if (value_parser.peek().kind != TokenKind::end)
            fail(name, "'" + name.text + "' is not a constant expression");
        return value;
    }
    if (auto style = ui::model::find_style(name.text))
        return *style;
    for (const auto& builtin : k_builtin_names)
        if (builtin.name == name.text)
            return builtin.value;
    fail(name, "undefined symbol '" + name.text + "'");
}

long long Parser::primary() {
    Token t = take();
    // Deep nesting would only exhaust the stack; no real script comes near this.
    struct DepthGuard {
        int& depth;
        // m_depth belongs to this Parser; the guard decrements it on every exit, a thrown
        // CompileError included. Sub-parsers for #define values count separately, under the
        // 32-name limit in name_value.
        explicit DepthGuard(int& d) : depth(++d) {}
        ~DepthGuard() { --depth; }
    } guard(m_depth);
    if (m_depth > 64)
        fail(t, "expression nested too deeply");
    if (t.kind == TokenKind::number)
        return t.number;
    if (t.kind == TokenKind::name)
        return name_value(t);
    if (t.kind == TokenKind::punct) {
        // Unary minus is not masked, so -1 stays -1.
        if (t.text == "-")
            return -primary();
        if (t.text == "~")
            return ~primary() & 0xFFFFFFFFll;
        if (t.text == "(") {
            const long long v = expression();
            expect_punct(")");
            return v;
        }
    }
    fail(t, t.kind == TokenKind::end ? "unexpected end of file" : "expected a number or a name");
}

// Terms are combined left to right with no precedence. Each term uses the operator that came
// before it: '|' ORs and '+' adds. A term prefixed with NOT instead clears its bits whatever came
// before. For example, "1 + 2 | 4" gives ((0|1)+2)|4 = 7. With initial 0x50000000, "NOT 0x10000000
// | 1" gives 0x40000000 | 1 = 0x40000001.
long long Parser::expression(long long initial) {
    long long value = initial;
    bool add = false;
    for (;;) {
        const bool negate = peek_name("NOT");
        if (negate)
            take();
        const long long term = primary();
        if (negate)
            value &= ~term;
        else if (add)
            value += term;
        else
            value |= term;
        if (accept_punct("|")) {
            add = false;
            continue;
        }
        if (accept_punct("+")) {
            add = true;
            continue;
        }
        return value;
    }
}

// Only numeric ids are supported, written as a number or a name; string-named resources are
// refused. The value is narrowed to int.
int Parser::resource_id(const Token& first) {
    if (first.kind == TokenKind::number)
        return static_cast<int>(first.number);
    if (first.kind == TokenKind::name)
        return static_cast<int>(name_value(first));
    fail(first, "expected a resource id");
}

void Parser::skip_memory_options() {
    while (peek().kind == TokenKind::name &&
           std::find(k_memory_options.begin(), k_memory_options.end(), peek().text) !=
               k_memory_options.end())
        take();
}

// LANGUAGE and STRINGTABLE open with their keyword; every other top-level statement has the form
// "id TYPE ...". The loop ends at the end token of the main script.
Module Parser::parse() {
    Module module;
    for (;;) {
        const Token t = take();
        if (t.kind == TokenKind::end)
            return module;
        if (t.kind == TokenKind::name && t.text == "LANGUAGE") {
            language(module);
            continue;
        }
        if (t.kind == TokenKind::name && t.text == "STRINGTABLE") {
            string_table(module);
            continue;
        }
        const int id = resource_id(t);
        const Token type = take();
        if (type.kind != TokenKind::name)
            fail(type, "expected a resource type after the id");
        if (type.text == "ICON")
            icon_resource(module, id, type);
        else if (type.text == "DIALOG" || type.text == "DIALOGEX")
            dialog(module, id, type.text == "DIALOGEX", type);
        else if (type.text == "VERSIONINFO")
            version_info(module, id);
        else
            fail(type, "unsupported resource type '" + type.text + "'");
    }
}

void Parser::language(Module& module) {
    const long long primary_language = expression();
    expect_punct(",");
    const long long sub_language = expression();
    // The sub-language goes above the primary language's low 10 bits. For example, LANG_ENGLISH,
    // SUBLANG_ENGLISH_US gives (1 << 10) | 9 = 0x409 = 1033. Only top-level LANGUAGE statements
    // set this, and the last one wins.
    module.language = static_cast<int>((sub_language << 10) | primary_language);
}

void Parser::icon_resource(Module& module, int id, const Token& at) {
    skip_memory_options();
    const Token file = expect_string("an icon file name");
    // The file is read only to check that it decodes as an icon. The raw file bytes are stored,
    // not the decoded result.
    auto [path, content] = m_lexer.open_relative(file.text, file.where);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
    const auto decoded = ui::res::decode_ico(bytes, content.size());
    if (!decoded.icon)
        fail(file, "'" + file.text + "' is not a usable icon: " + decoded.error);
    // The duplicate check comes after decoding, so an unusable file is reported before a duplicate
    // id.
    if (module.find_icon(id) != nullptr)
        fail(at, "icon " + std::to_string(id) + " defined twice");
    module.icons.push_back({id, std::vector<std::uint8_t>(bytes, bytes + content.size())});
}

void Parser::string_table(Module& module) {
    skip_memory_options();
    // LANGUAGE, CHARACTERISTICS and VERSION options are parsed and discarded, each taking one
    // value or two separated by a comma.
    while (peek_name("LANGUAGE") || peek_name("CHARACTERISTICS") || peek_name("VERSION")) {
        take();
        expression();
        if (accept_punct(","))
            expression();
    }
    // take() has already consumed the token, but m_peeked still holds it, so the error points at
    // the token found instead of BEGIN.
    if (!is_begin(take()))
        fail(m_peeked, "expected BEGIN");
    // Each entry is an id expression, an optional comma and a string. Ids must be unique across
    // all STRINGTABLE blocks, since they all add to module.strings.
    while (!is_end(peek())) {
        const int id = static_cast<int>(expression());
        accept_punct(",");
        const Token text = expect_string("a string");
        if (module.find_string(id) != nullptr)
            fail(text, "string " + std::to_string(id) + " defined twice");
        module.strings.push_back({id, text.text});
    }
    take();
}

void Parser::dialog(Module& module, int id, bool extended, const Token& at) {
    skip_memory_options();
    Dialog d;
    d.id = id;
    d.extended = extended;
    d.position.x = static_cast<int>(expression());
    expect_punct(",");
    d.position.y = static_cast<int>(expression());
    expect_punct(",");
    d.size.width = static_cast<int>(expression());
    expect_punct(",");
    d.size.height = static_cast<int>(expression());
    // The help id of DIALOGEX is parsed and discarded.
    if (extended && accept_punct(","))
        expression(); // help id
    if (d.size.width <= 0 || d.size.height <= 0)
        fail(at, "dialog size must be positive");

    std::optional<std::uint32_t> style;
    bool has_caption = false;
    bool has_font = false;
    for (;;) {
        // Options end at BEGIN or at any token that is not a name, so "{" also starts the
        // controls.
        const Token& option = peek();
        if (option.kind != TokenKind::name || option.text == "BEGIN")
            break;
        const Token name = take();
        if (name.text == "STYLE") {
            style = static_cast<std::uint32_t>(expression());
        } else if (name.text == "EXSTYLE") {
            d.ex_style = static_cast<std::uint32_t>(expression());
        } else if (name.text == "CAPTION") {
            d.caption = expect_string("the caption").text;
            has_caption = true;
        } else if (name.text == "FONT") {
            d.font.point_size = static_cast<int>(expression());
            expect_punct(",");
            d.font.face = expect_string("the font name").text;
            // Weight, italic and charset are read only for DIALOGEX, and once the comma is there
            // all three are required.
            if (extended && accept_punct(",")) {
                d.font.weight = static_cast<int>(expression());
                expect_punct(",");
                d.font.italic = expression() != 0;
                expect_punct(",");
                d.font.charset = static_cast<int>(expression());
            }
            has_font = true;
        } else if (name.text == "LANGUAGE") {
            expression();
            expect_punct(",");
            expression();
        } else {
            fail(name, "unknown dialog option '" + name.text + "'");
        }
    }
    // Without STYLE the dialog gets WS_POPUP | WS_BORDER | WS_SYSMENU. CAPTION adds WS_CAPTION and
    // FONT adds DS_SETFONT even to an explicit STYLE, whatever the order of the options.
    d.style = style.value_or(WS_POPUP | WS_BORDER | WS_SYSMENU);
    if (has_caption)
        d.style |= WS_CAPTION;
    if (has_font)
        d.style |= DS_SETFONT;
    dialog_controls(d);
    // The duplicate check runs after the body, so errors inside the controls are reported first.
    if (module.find_dialog(id) != nullptr)
        fail(at, "dialog " + std::to_string(id) + " defined twice");
    module.dialogs.push_back(std::move(d));
}

// Accepted forms are: text controls, "text", id, x, y, w, h [, style [, exstyle]]; EDITTEXT id, x,
// y, w, h [, style [, exstyle]]; ICON iconid, id, x, y [, w, h] [, style [, exstyle]]; and CONTROL
// "text", id, class, style, x, y, w, h [, exstyle].
void Parser::dialog_controls(Dialog& d) {
    if (!is_begin(peek()))
        fail(peek(), "expected BEGIN");
    take();
    for (;;) {
        const Token keyword = take();
        if (is_end(keyword))
            return;
        if (keyword.kind != TokenKind::name)
            fail(keyword, keyword.kind == TokenKind::end ? "missing END" : "expected a control");
        Control c;
        std::uint32_t base = WS_CHILD | WS_VISIBLE;
        const auto text_control =
            std::find_if(k_text_controls.begin(), k_text_controls.end(),
                         [&](const ControlKeyword& k) { return k.keyword == keyword.text; });
        bool generic = false;
        if (text_control != k_text_controls.end()) {
            c.class_name = text_control->class_name;
            base |= text_control->default_style;
            c.text = expect_string("the control text").text;
            expect_punct(",");
        } else if (keyword.text == "EDITTEXT") {
            c.class_name = "EDIT";
            base |= ES_LEFT | WS_BORDER | WS_TABSTOP;
        } else if (keyword.text == "ICON") {
            c.class_name = "STATIC";
            base |= SS_ICON;
            const Token icon = take();
            // A string is not passed to resource_id, so the more specific error below is the one
            // raised. For example, ICON 101 stores the text "101".
            c.text = std::to_string(icon.kind == TokenKind::string ? 0 : resource_id(icon));
            if (icon.kind == TokenKind::string)
                fail(icon, "icon controls need a numeric icon id");
            expect_punct(",");
        } else if (keyword.text == "CONTROL") {
            generic = true;
            c.text = expect_string("the control text").text;
            expect_punct(",");
        } else {
            fail(keyword, "unknown control '" + keyword.text + "'");
        }
        c.id = static_cast<int>(expression());
        expect_punct(",");
        if (generic) {
            const Token cls = take();
            if (cls.kind != TokenKind::string && cls.kind != TokenKind::name)
                fail(cls, "expected the control class");
            c.class_name = cls.text;
            expect_punct(",");
            // The script's style is combined into WS_CHILD | WS_VISIBLE, so "NOT WS_VISIBLE" in a
            // CONTROL clears that default.
            base = static_cast<std::uint32_t>(expression(base));
            expect_punct(",");
        }
        c.rect.x = static_cast<int>(expression());
        expect_punct(",");
        c.rect.y = static_cast<int>(expression());
        const bool size_optional = keyword.text == "ICON";
        // The size of an ICON control is read only when a comma follows y; otherwise width and
        // height keep the Rect defaults.
        if (!size_optional || peek().text == ",") {
            expect_punct(",");
            c.rect.width = static_cast<int>(expression());
            expect_punct(",");
            c.rect.height = static_cast<int>(expression());
        }
        if (generic) {
            if (accept_punct(","))
                c.ex_style = static_cast<std::uint32_t>(expression());
        } else if (accept_punct(",")) {
            // An extra style adds to the keyword's default through expression(base). For example,
            // PUSHBUTTON ... , WS_DISABLED keeps BS_PUSHBUTTON | WS_TABSTOP.
            base = static_cast<std::uint32_t>(expression(base));
            if (accept_punct(","))
                c.ex_style = static_cast<std::uint32_t>(expression());
        }
        c.style = base;
        d.controls.push_back(std::move(c));
    }
}

void Parser::version_info(Module& module, int id) {
    Version info;
    info.id = id;
    auto four_numbers = [this](std::array<std::uint16_t, 4>& out) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (i > 0)
                expect_punct(",");
            // Each part is narrowed to 16 bits, so 65536 would become 0.
            out[i] = static_cast<std::uint16_t>(expression());
        }
    };
    // Header statements may come in any order until BEGIN, and a repeated one overwrites the
    // earlier value.
    for (;;) {
        if (is_begin(peek()))
            break;
        const Token name = take();
        if (name.kind != TokenKind::name)
            fail(name, "expected a version statement or BEGIN");
        if (name.text == "FILEVERSION")
            four_numbers(info.file_version);
        else if (name.text == "PRODUCTVERSION")
            four_numbers(info.product_version);
        else if (name.text == "FILEFLAGSMASK")
            info.file_flags_mask = static_cast<std::uint32_t>(expression());
        else if (name.text == "FILEFLAGS")
            info.file_flags = static_cast<std::uint32_t>(expression());
        else if (name.text == "FILEOS")
            info.file_os = static_cast<std::uint32_t>(expression());
        else if (name.text == "FILETYPE")
            info.file_type = static_cast<std::uint32_t>(expression());
        else if (name.text == "FILESUBTYPE")
            info.file_subtype = static_cast<std::uint32_t>(expression());
        else
            fail(name, "unknown version statement '" + name.text + "'");
    }
    take();
    version_block(info, 0);
    // The check runs after the whole body is parsed. m_peeked then holds the closing END just
    // taken, so the error points there.
    if (module.version)
        fail(m_peeked, "more than one version resource");
    module.version = std::move(info);
}

// Inside BEGIN ... END of a version resource: BLOCK "name" BEGIN ... END and VALUE statements.
void Parser::version_block(Version& info, int depth) {
    // Depth 0 is the resource's own BEGIN ... END; blocks nested more than eight deep are refused.
    if (depth > 8)
        fail(peek(), "version blocks nested too deeply");
    for (;;) {
        const Token t = take();
        if (is_end(t))
            return;
        if (t.kind == TokenKind::name && t.text == "BLOCK") {
            const Token name = expect_string("the block name");
            // Only the name of the first BLOCK found directly inside a top-level block is kept;
            // the block names themselves are not checked.
            if (depth == 1 && info.string_block.empty())
                info.string_block = name.text;
            if (!is_begin(take()))
                fail(name, "expected BEGIN after the block name");
            version_block(info, depth + 1);
        } else if (t.kind == TokenKind::name && t.text == "VALUE") {
            const Token key = expect_string("the value name");
            if (key.text == "Translation") {
                // Translation takes any number of comma-preceded numbers. For example, VALUE
                // "Translation", 0x409, 1200 adds two words.
                while (accept_punct(","))
                    info.translation.push_back(static_cast<std::uint32_t>(expression()));
            } else {
                expect_punct(",");
                // Every other VALUE takes exactly one string. String values from all blocks go
                // into one flat list in script order.
                info.strings.push_back({key.text, expect_string("the value").text});
            }
        } else {
            fail(t, t.kind == TokenKind::end ? "missing END" : "expected BLOCK, VALUE or END");
        }
    }
}

} // namespace tools::rc
