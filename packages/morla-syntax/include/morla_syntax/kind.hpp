#pragma once
// SyntaxKind: the one-byte tag of every token and syntax node. The numbers
// are fixed: the keyword test is a range over them and the typed tree maps
// kinds to expressions through a table indexed by them.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morla_syntax {

enum class SyntaxKind : std::uint8_t {
    End = 0,
    Error = 1,
    Shebang = 2,
    LineComment = 3,
    BlockComment = 4,
    Markup = 5,
    Text = 6,
    Space = 7,
    Linebreak = 8,
    Parbreak = 9,
    Escape = 10,
    Shorthand = 11,
    SmartQuote = 12,
    Strong = 13,
    Emph = 14,
    Raw = 15,
    RawLang = 16,
    RawDelim = 17,
    RawTrimmed = 18,
    Link = 19,
    Label = 20,
    Ref = 21,
    RefMarker = 22,
    Heading = 23,
    HeadingMarker = 24,
    ListItem = 25,
    ListMarker = 26,
    EnumItem = 27,
    EnumMarker = 28,
    TermItem = 29,
    TermMarker = 30,
    Equation = 31,
    Math = 32,
    MathText = 33,
    MathIdent = 34,
    MathFieldAccess = 35,
    MathShorthand = 36,
    MathAlignPoint = 37,
    MathCall = 38,
    MathArgs = 39,
    MathDelimited = 40,
    MathAttach = 41,
    MathPrimes = 42,
    MathFrac = 43,
    MathRoot = 44,
    Hash = 45,
    LeftBrace = 46,
    RightBrace = 47,
    LeftBracket = 48,
    RightBracket = 49,
    LeftParen = 50,
    RightParen = 51,
    Comma = 52,
    Semicolon = 53,
    Colon = 54,
    Star = 55,
    Underscore = 56,
    Dollar = 57,
    Plus = 58,
    Minus = 59,
    Slash = 60,
    Hat = 61,
    Dot = 62,
    Eq = 63,
    EqEq = 64,
    ExclEq = 65,
    Lt = 66,
    LtEq = 67,
    Gt = 68,
    GtEq = 69,
    PlusEq = 70,
    HyphEq = 71,
    StarEq = 72,
    SlashEq = 73,
    Dots = 74,
    Arrow = 75,
    Root = 76,
    Bang = 77,
    Not = 78,
    And = 79,
    Or = 80,
    None = 81,
    Auto = 82,
    Let = 83,
    Set = 84,
    Show = 85,
    Context = 86,
    If = 87,
    Else = 88,
    For = 89,
    In = 90,
    While = 91,
    Break = 92,
    Continue = 93,
    Return = 94,
    Import = 95,
    Include = 96,
    As = 97,
    Code = 98,
    Ident = 99,
    Bool = 100,
    Int = 101,
    Float = 102,
    Numeric = 103,
    Str = 104,
    CodeBlock = 105,
    ContentBlock = 106,
    Parenthesized = 107,
    Array = 108,
    Dict = 109,
    Named = 110,
    Keyed = 111,
    Unary = 112,
    Binary = 113,
    FieldAccess = 114,
    FuncCall = 115,
    Args = 116,
    Spread = 117,
    Closure = 118,
    Params = 119,
    LetBinding = 120,
    SetRule = 121,
    ShowRule = 122,
    Contextual = 123,
    Conditional = 124,
    WhileLoop = 125,
    ForLoop = 126,
    ModuleImport = 127,
    ImportItems = 128,
    ImportItemPath = 129,
    RenamedImportItem = 130,
    ModuleInclude = 131,
    LoopBreak = 132,
    LoopContinue = 133,
    FuncReturn = 134,
    Destructuring = 135,
    DestructAssignment = 136,
};

inline constexpr std::size_t kSyntaxKindCount = 137;

namespace kind {

// The human name used when a message names a token or node ("keyword `let`").
std::string_view name(SyntaxKind kind) noexcept;

// The identifier of the kind ("LineComment"), its debug text.
std::string_view debug_name(SyntaxKind kind) noexcept;

// Kinds the parser skips between tokens and keeps in the tree.
constexpr bool is_trivia(SyntaxKind kind) noexcept {
    switch (kind) {
        case SyntaxKind::Shebang:
        case SyntaxKind::LineComment:
        case SyntaxKind::BlockComment:
        case SyntaxKind::Space:
        case SyntaxKind::Parbreak:
            return true;
        default:
            return false;
    }
}

// `not` through `as`: one contiguous range, `none` and `auto` included.
constexpr bool is_keyword(SyntaxKind kind) noexcept {
    const auto k = static_cast<std::uint8_t>(kind);
    return k >= static_cast<std::uint8_t>(SyntaxKind::Not) && k <= static_cast<std::uint8_t>(SyntaxKind::As);
}

}  // namespace kind
}  // namespace morla_syntax
