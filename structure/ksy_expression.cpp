/*
 * Turns the text of one expression into a tree of Expression nodes. parseExpression runs the Lexer
 * over the whole text first, then hands the tokens to a Parser, which descends through one method
 * per level of precedence, from ternary, the loosest, down to primary, the tightest. Each level
 * asks the next tighter one for its operands, so the nesting of the calls becomes the shape of the
 * tree. Both halves report a fault by throwing ParseFailure, which parseExpression turns into an
 * error text and a column. Nothing is evaluated and no name is looked up here.
 */
#include "structure/ksy_expression.h"

#include "source/utf_text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace tav {

namespace {

enum class TokenKind { End, Integer, Float, String, Name, Symbol };

// Which of the value members counts depends on kind: text for names, symbols and strings, number
// with unsignedNumber for integers, real for floats. Text is a copy, so tokens do not depend on
// the source text.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    std::int64_t number = 0;
    bool unsignedNumber = false;
    double real = 0;
    // Byte offset from 0 of the token's first character, used to place errors.
    std::size_t column = 0;
};

// Thrown from any depth of the lexer or parser, so the methods in between need no error returns;
// parseExpression catches it.
struct ParseFailure {
    std::string why;
    std::size_t column;
};

bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool isNamePart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    std::vector<Token> tokens() {
        std::vector<Token> result;
        for (;;) {
            skipBlanks();
            Token token;
            token.column = at_;
            // The list ends with an End token placed just past the text. The parser relies on it
            // being there: even blank text gives one token.
            if (at_ >= text_.size()) {
                result.push_back(token);
                return result;
            }
            const char c = text_[at_];
            // A sign is not part of a number: "-5" becomes the symbol "-" and the integer 5,
            // joined later by unary().
            if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
                number(token);
            } else if (isNameStart(c)) {
                token.kind = TokenKind::Name;
                while (at_ < text_.size() && isNamePart(text_[at_])) {
                    token.text.push_back(text_[at_++]);
                }
            } else if (c == '\'' || c == '"') {
                string(token, c);
            } else {
                symbol(token);
            }
            result.push_back(std::move(token));
        }
    }

private:
    void skipBlanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])) != 0) {
            ++at_;
        }
    }

    void number(Token& token) {
        const std::size_t start = at_;
        int base = 10;
        if (text_[at_] == '0' && at_ + 1 < text_.size()) {
            const char marker = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[at_ + 1])));
            // Only a letter after the 0 changes the base: "0x1F" is 31 and "0b101" is 5, while
            // "010" stays decimal and is 10.
            base = marker == 'x' ? 16 : marker == 'b' ? 2 : marker == 'o' ? 8 : 10;
            if (base != 10) {
                at_ += 2;
            }
        }
        std::string digits;
        bool real = false;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            // Underscores only group digits and are dropped: "1_000" is 1000.
            if (c == '_') {
                ++at_;
                continue;
            }
            // Bases 2 and 8 let 8 and 9 through at this point; the conversion below stops at such
            // a digit and the number is refused, as in "0b12".
            const bool digit = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                          : std::isdigit(static_cast<unsigned char>(c)) != 0;
            if (digit) {
                digits.push_back(c);
                // A dot belongs to the number only when a digit follows, so that in "5.to_s" it is
                // left for postfix() to read as a member access.
                ++at_;
            } else if (base == 10 && c == '.' && at_ + 1 < text_.size() &&
                       std::isdigit(static_cast<unsigned char>(text_[at_ + 1])) != 0) {
                real = true;
                digits.push_back(c);
                ++at_;
            } else if (base == 10 && (c == 'e' || c == 'E')) {
                real = true;
                digits.push_back(c);
                ++at_;
                if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
                    digits.push_back(text_[at_++]);
                }
            } else {
                break;
            }
        }
        // Happens after a bare prefix such as "0x"; a decimal number has at least the digit that
        // led here.
        if (digits.empty()) {
            throw ParseFailure{"a number has no digits", start};
        }
        if (real) {
            token.kind = TokenKind::Float;
            token.real = std::strtod(digits.c_str(), nullptr);
            return;
        }
        token.kind = TokenKind::Integer;
        // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise refuse a good number.
        errno = 0;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(digits.c_str(), &end, base);
        if (errno == ERANGE || *end != '\0') {
            throw ParseFailure{
                "the number " + std::string(text_.substr(start, at_ - start)) + " does not fit", start};
        }
        // Values above INT64_MAX keep their 64 bits and are marked: 0xFFFFFFFFFFFFFFFF is stored
        // as -1 with unsignedNumber true. Whoever reads number has to look at the flag as well.
        token.number = static_cast<std::int64_t>(value);
        token.unsignedNumber = value > static_cast<unsigned long long>(INT64_MAX);
    }

    void string(Token& token, char quote) {
        const std::size_t start = at_++;
        token.kind = TokenKind::String;
        while (at_ < text_.size() && text_[at_] != quote) {
            char c = text_[at_++];
            // Escapes work in double quotes only; in single quotes a backslash is an ordinary
            // character, so '\n' is two characters long.
            if (c == '\\' && quote == '"' && at_ < text_.size()) {
                c = text_[at_++];
                switch (c) {
                case 'n':
                    c = '\n';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case '0':
                    c = '\0';
                    break;
                case 'a':
                    c = '\a';
                    break;
                case 'b':
                    c = '\b';
                    break;
                case 'e':
                    c = '\x1b';
                    break;
                case 'f':
                    c = '\f';
                    break;
                case 'v':
                    c = '\v';
                    break;
                case 'u': {
                    if (at_ + 4 > text_.size()) {
                        throw ParseFailure{"\\u needs four hex digits", at_};
                    }
                    const unsigned long code =
                        std::strtoul(std::string(text_.substr(at_, 4)).c_str(), nullptr, 16);
                    at_ += 4;
                    appendUtf8(token.text, static_cast<char32_t>(code));
                    // The character has already been appended, possibly as several bytes, so the
                    // push_back after the switch must be skipped.
                    continue;
                }
                default:
                    break;
                }
            }
            token.text.push_back(c);
        }
        if (at_ >= text_.size()) {
            throw ParseFailure{"a text has no closing quote", start};
        }
        ++at_;
    }

    void symbol(Token& token) {
        static constexpr std::string_view twoCharacter[] = {"::", "<<", ">>", "<=", ">=", "==", "!="};
        token.kind = TokenKind::Symbol;
        // The two-character symbols are tried first; otherwise "<<" would come out as two "<"
        // tokens and a shift could not be told from comparisons.
        for (const std::string_view symbol : twoCharacter) {
            if (text_.substr(at_, 2) == symbol) {
                token.text = symbol;
                at_ += 2;
                return;
            }
        }
        static constexpr std::string_view single = "+-*/%<>&|^~?:.,()[]";
        // A lone "=" or "!" is not in the list, so "a = b" is refused here instead of being taken
        // for a comparison.
        if (single.find(text_[at_]) == std::string_view::npos) {
            throw ParseFailure{"unexpected character '" + std::string(1, text_[at_]) + "'", at_};
        }
        token.text = text_.substr(at_, 1);
        ++at_;
    }

    // A view of the caller's text, which must stay alive while tokens() runs.
    std::string_view text_;
    // The next unread byte; the methods that read a token leave it just past that token.
    std::size_t at_ = 0;
};

// Nodes are const once made and held by shared pointers, so a subtree can be put under a new
// parent without being copied.
ExpressionPointer make(Expression expression) {
    return std::make_shared<const Expression>(std::move(expression));
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    ExpressionPointer whole() {
        ExpressionPointer result = ternary();
        // Leftover tokens are an error: in "1 2" the tree is complete after 1, and the 2 is
        // reported.
        if (peek().kind != TokenKind::End) {
            fail("unexpected '" + peek().text + "'");
        }
        return result;
    }

private:
    const Token& peek(std::size_t ahead = 0) const {
        // Clamped to the final End token, so looking ahead past the end yields End again. This
        // needs a list that is not empty, which Lexer::tokens() provides.
        return tokens_[std::min(at_ + ahead, tokens_.size() - 1)];
    }
    bool isSymbol(std::string_view symbol, std::size_t ahead = 0) const {
        return peek(ahead).kind == TokenKind::Symbol && peek(ahead).text == symbol;
    }
    // The word operators arrive as Name tokens, not symbols, and are recognised only where the
    // grammar looks for them.
    bool isWord(std::string_view word) const { return peek().kind == TokenKind::Name && peek().text == word; }
    [[noreturn]] void fail(const std::string& why) const {
        // At the end of the text the caller's message, which would name a token, gives way to a
        // plainer one. The column is that of the current token, so call this before moving at_ on.
        throw ParseFailure{peek().kind == TokenKind::End ? "the expression ends too soon" : why,
                           peek().column};
    }
    void expect(std::string_view symbol) {
        if (!isSymbol(symbol)) {
            fail("expected '" + std::string(symbol) + "' here");
        }
        ++at_;
    }

    static ExpressionPointer binary(std::string op, ExpressionPointer left, ExpressionPointer right) {
        Expression node;
        node.kind = ExpressionKind::Binary;
        node.text = std::move(op);
        node.operands = {std::move(left), std::move(right)};
        return make(std::move(node));
    }

    ExpressionPointer ternary() {
        ExpressionPointer condition = logicalOr();
        if (!isSymbol("?")) {
            return condition;
        }
        ++at_;
        ExpressionPointer yes = ternary();
        expect(":");
        // Recursing here makes chains group to the right: "a ? 1 : b ? 2 : 3" is a ? 1 : (b ? 2 :
        // 3).
        ExpressionPointer no = ternary();
        Expression node;
        node.kind = ExpressionKind::Ternary;
        node.operands = {std::move(condition), std::move(yes), std::move(no)};
        return make(std::move(node));
    }

    ExpressionPointer logicalOr() {
        ExpressionPointer left = logicalAnd();
        while (isWord("or")) {
            ++at_;
            // The tree so far becomes the left operand, so "a or b or c" is (a or b) or c. As the
            // operands come from logicalAnd(), "a or b and c" is a or (b and c).
            left = binary("or", left, logicalAnd());
        }
        return left;
    }

    ExpressionPointer logicalAnd() {
        ExpressionPointer left = logicalNot();
        while (isWord("and")) {
            ++at_;
            left = binary("and", left, logicalNot());
        }
        return left;
    }

    ExpressionPointer logicalNot() {
        if (isWord("not")) {
            ++at_;
            Expression node;
            node.kind = ExpressionKind::Unary;
            node.text = "not";
            // Its operand is a whole comparison, so "not a == b" means not (a == b); the recursion
            // allows "not not a".
            node.operands = {logicalNot()};
            return make(std::move(node));
        }
        return comparison();
    }

    ExpressionPointer comparison() {
        ExpressionPointer left = bitOr();
        static constexpr std::string_view operators[] = {"==", "!=", "<=", ">=", "<", ">"};
        for (;;) {
            bool matched = false;
            for (const std::string_view op : operators) {
                if (isSymbol(op)) {
                    ++at_;
                    // Operands are read by bitOr(), so bit operators bind tighter than
                    // comparisons, unlike in C: "a & 1 == 1" is (a & 1) == 1.
                    left = binary(std::string(op), left, bitOr());
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                return left;
            }
        }
    }

    // One level of left-associative operators: next reads an operand of the tighter level, and
    // each match wraps what has been read so far. "10 - 4 - 3" becomes (10 - 4) - 3, which is 3;
    // grouping to the right would give 9.
    template <typename Next>
    ExpressionPointer level(std::initializer_list<std::string_view> operators, Next next) {
        ExpressionPointer left = (this->*next)();
        for (;;) {
            bool matched = false;
            for (const std::string_view op : operators) {
                if (isSymbol(op)) {
                    ++at_;
                    left = binary(std::string(op), left, (this->*next)());
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                return left;
            }
        }
    }

    // From here to product() each level names the next tighter one, and this chain alone sets the
    // precedence. "1 << 2 + 1" is 1 << 3, which is 8, because shift() takes its operands from
    // sum().
    ExpressionPointer bitOr() { return level({"|"}, &Parser::bitXor); }
    ExpressionPointer bitXor() { return level({"^"}, &Parser::bitAnd); }
    ExpressionPointer bitAnd() { return level({"&"}, &Parser::shift); }
    ExpressionPointer shift() { return level({"<<", ">>"}, &Parser::sum); }
    ExpressionPointer sum() { return level({"+", "-"}, &Parser::product); }
    ExpressionPointer product() { return level({"*", "/", "%"}, &Parser::unary); }

    ExpressionPointer unary() {
        if (isSymbol("-") || isSymbol("~")) {
            Expression node;
            node.kind = ExpressionKind::Unary;
            node.text = peek().text;
            ++at_;
            // Recursion accepts stacked signs such as "-~a". Since postfix() is applied further
            // in, "-a.b" negates the member b, not a.
            node.operands = {unary()};
            return make(std::move(node));
        }
        return postfix(primary());
    }

    // A type name inside <...>: words parted by ::, maybe followed by [].
    std::string typeName() {
        expect("<");
        std::string name;
        for (;;) {
            if (peek().kind != TokenKind::Name) {
                fail("expected a type name here");
            }
            name += peek().text;
            ++at_;
            if (!isSymbol("::")) {
                break;
            }
            name += "::";
            ++at_;
        }
        // Both brackets are checked before either is consumed, so anything else after the name
        // fails at the expected ">". "<u4[]>" gives "u4[]".
        if (isSymbol("[") && isSymbol("]", 1)) {
            name += "[]";
            at_ += 2;
        }
        expect(">");
        return name;
    }

    // Wraps subject once for each suffix, from left to right: "a.b[1]" becomes an Index whose
    // first operand is the Member b of a.
    ExpressionPointer postfix(ExpressionPointer subject) {
        for (;;) {
            if (isSymbol(".")) {
                ++at_;
                if (peek().kind != TokenKind::Name) {
                    fail("expected a name after '.'");
                }
                const std::string name = peek().text;
                ++at_;
                Expression node;
                // Without a "<" after it, "as" is an ordinary member or method name.
                if (name == "as" && isSymbol("<")) {
                    node.kind = ExpressionKind::Cast;
                    node.text = typeName();
                    node.operands = {subject};
                } else if (isSymbol("(")) {
                    ++at_;
                    node.kind = ExpressionKind::Call;
                    node.text = name;
                    // Operand 0 is the object and the arguments follow: "s.substring(0, 2)" has
                    // the operands s, 0 and 2. Calls are read only after a dot, so "f(1)" is
                    // refused at its parenthesis.
                    node.operands = {subject};
                    if (!isSymbol(")")) {
                        node.operands.push_back(ternary());
                        while (isSymbol(",")) {
                            ++at_;
                            node.operands.push_back(ternary());
                        }
                    }
                    expect(")");
                } else {
                    node.kind = ExpressionKind::Member;
                    node.text = name;
                    node.operands = {subject};
                }
                subject = make(std::move(node));
            } else if (isSymbol("[")) {
                ++at_;
                Expression node;
                node.kind = ExpressionKind::Index;
                // Operand 0 is what is indexed, operand 1 the index, which may be any full
                // expression.
                node.operands = {subject, ternary()};
                expect("]");
                subject = make(std::move(node));
            } else {
                return subject;
            }
        }
    }

    ExpressionPointer primary() {
        // The reference stays valid while at_ moves, because the token list does not change during
        // parsing.
        const Token& token = peek();
        Expression node;
        switch (token.kind) {
        case TokenKind::Integer:
            node.kind = ExpressionKind::Integer;
            node.number = token.number;
            node.unsignedNumber = token.unsignedNumber;
            ++at_;
            return make(std::move(node));
        case TokenKind::Float:
            node.kind = ExpressionKind::Float;
            node.real = token.real;
            ++at_;
            return make(std::move(node));
        case TokenKind::String:
            node.kind = ExpressionKind::String;
            node.text = token.text;
            ++at_;
            return make(std::move(node));
        case TokenKind::Name:
            return name();
        case TokenKind::Symbol:
            if (token.text == "(") {
                ++at_;
                ExpressionPointer inner = ternary();
                expect(")");
                // Parentheses leave no node of their own; the grouping lives on in the shape of
                // the tree.
                return inner;
            }
            if (token.text == "[") {
                ++at_;
                node.kind = ExpressionKind::Array;
                if (!isSymbol("]")) {
                    node.operands.push_back(ternary());
                    while (isSymbol(",")) {
                        ++at_;
                        // A comma may stand before the closing bracket, so "[1, 2,]" has two
                        // elements; "[]" is an empty array.
                        if (isSymbol("]")) {
                            break;
                        }
                        node.operands.push_back(ternary());
                    }
                }
                expect("]");
                return make(std::move(node));
            }
            break;
        case TokenKind::End:
            break;
        }
        // Symbols that cannot start an operand and the end of the text both arrive here with at_
        // unmoved, so the error points at the token itself.
        fail("unexpected '" + token.text + "'");
    }

    ExpressionPointer name() {
        Expression node;
        const std::string word = peek().text;
        ++at_;
        // Tested before the other forms, so true and false can be neither field names nor the
        // first word of an enum path.
        if (word == "true" || word == "false") {
            node.kind = ExpressionKind::Boolean;
            node.number = word == "true" ? 1 : 0;
            return make(std::move(node));
        }
        // Only "sizeof<" starts this form; the word alone is read as a name.
        if (word == "sizeof" && isSymbol("<")) {
            node.kind = ExpressionKind::SizeOf;
            node.text = typeName();
            return make(std::move(node));
        }
        if (isSymbol("::")) {
            node.kind = ExpressionKind::EnumValue;
            node.path.push_back(word);
            while (isSymbol("::")) {
                ++at_;
                if (peek().kind != TokenKind::Name) {
                    fail("expected a name after '::'");
                }
                node.path.push_back(peek().text);
                ++at_;
            }
            if (node.path.size() < 2) {
                fail("an enum value needs enum::value");
            }
            // The last word is the value and the words before it lead to the enum: "a::b::c" gives
            // the path a, b and the text c.
            node.text = node.path.back();
            node.path.pop_back();
            return make(std::move(node));
        }
        node.kind = ExpressionKind::Name;
        node.text = word;
        return make(std::move(node));
    }

    std::vector<Token> tokens_;
    std::size_t at_ = 0;
};

} // namespace

// A fault is returned, not thrown: error and column are set and expression stays as it was
// created. As the lexer finishes before parsing starts, "1 2 #" reports the "#", although the 2 is
// already out of place. The column is a byte offset from 0, whereas DefinitionPlace counts from 1.
ExpressionParse parseExpression(std::string_view text) {
    ExpressionParse result;
    try {
        Parser parser(Lexer(text).tokens());
        result.expression = parser.whole();
    } catch (const ParseFailure& failure) {
        result.error = failure.why;
        result.column = failure.column;
    }
    return result;
}

} // namespace tav
