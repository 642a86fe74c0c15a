/*
 * Turns a refused JSON text into an exception that carries a line, a column and a cause. explain
 * is the way in: it scans the whole text for bytes that are not UTF-8 and for NULs, then works out
 * why the parser stopped, and every path through it ends in fail_at. Places are byte offsets until
 * position_of converts them at the very end. The parser's offsets leave out the skipped start of
 * the text, so explain adds it back before failing.
 */
#include "internal/json_reader_errors.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "internal/utf8.hpp"
#include "tarvelune/core/json_reader.hpp"
#include "tarvelune/core/json_value.hpp"

namespace core::json {

ParseError::ParseError(std::size_t line_, std::size_t column_, const std::string& cause)
    : std::runtime_error("line " + std::to_string(line_) + ", column " + std::to_string(column_) + ": " + cause),
      line(line_),
      column(column_) {}

namespace internal {
namespace {

namespace utf8 = core::internal::utf8;

// Both numbers count from 1.
struct Position {
    std::size_t line;
    std::size_t column;
};

// The column counts characters, not bytes, from just after the last newline before the offset.
// With offset 4 in "{\n  x" the part before holds one newline, at 1, so the line is 2, the start
// is 2, and the two spaces give column 3.
Position position_of(std::string_view text, std::size_t offset) {
    // An offset beyond the text is taken as its end.
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    return {line, 1 + utf8::count_characters(before.substr(start))};
}

// The views are of string literals, so they stay valid after the call. Codes with no case of their
// own, such as a stop asked for by the handler, get the general words.
std::string_view syntax_cause(rapidjson::ParseErrorCode code) {
    using namespace rapidjson;
    switch (code) {
        case kParseErrorDocumentEmpty: return "expected a JSON value, found the end of the file";
        case kParseErrorDocumentRootNotSingular: return "trailing content after the top-level value";
        case kParseErrorValueInvalid: return "expected a JSON value";
        case kParseErrorObjectMissName: return "expected a member name in double quotes";
        case kParseErrorObjectMissColon: return "expected ':'";
        case kParseErrorObjectMissCommaOrCurlyBracket: return "expected ',' or '}'";
        case kParseErrorArrayMissCommaOrSquareBracket: return "expected ',' or ']'";
        case kParseErrorStringUnicodeEscapeInvalidHex: return "expected four hexadecimal digits after \\u";
        case kParseErrorStringUnicodeSurrogateInvalid: return "a \\u escape opens a surrogate pair it does not close";
        case kParseErrorStringEscapeInvalid: return "invalid escape in a string";  // or a control character
        case kParseErrorStringMissQuotationMark: return "unterminated string";
        case kParseErrorStringInvalidEncoding: return "invalid UTF-8";
        case kParseErrorNumberMissFraction: return "expected a digit after the decimal point";
        case kParseErrorNumberMissExponent: return "expected a digit in the exponent";
        default: return "syntax error";
    }
}

// The parser's offset and cause, made more precise where the parser lumps cases together.
std::string syntax_error(std::string_view text, std::size_t& offset, rapidjson::ParseErrorCode code) {
    const char at = offset < text.size() ? text[offset] : '\0';
    // One parser code covers both cases, so the byte at the offset decides. Without the cast,
    // bytes from 0x80 up would be negative where char is signed and would pass as control
    // characters.
    if (code == rapidjson::kParseErrorStringEscapeInvalid && static_cast<unsigned char>(at) < 0x20)
        return "control character in a string (it must be escaped)";
    // This moves the caller's offset: in "[tru]", offset 4 steps back over u, r and t to 1 and
    // stops at the bracket.
    if (code == rapidjson::kParseErrorValueInvalid) {
        // The parser stops inside a misspelt word ("nan", "tru"); point at its start.
        const auto in_word = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        while (offset > 0 && offset <= text.size() && in_word(text[offset - 1])) --offset;
    }
    return std::string(syntax_cause(code));
}

// What a refused text holds that the parser does not say, in one pass over it.
struct Scan {
    std::size_t invalid_utf8 = std::string_view::npos;  ///< the first place the text is not UTF-8
    std::size_t nul = std::string_view::npos;  ///< the first NUL, where the parser would think the text ends
};

// Invalid UTF-8 ends the pass at once, but a NUL is only noted, because explain reports invalid
// UTF-8 first even when it comes later.
Scan scan(std::string_view text) {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
    // Nonzero exactly when some byte of the word is zero: 0x00 - 0x01 borrows and sets the top
    // bit, while ~w rules out bytes that had it set already.
    const auto has_zero_byte = [](std::uint64_t w) { return (w - ONES) & ~w & HIGH; };
    Scan found;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // 32 bytes at a time while they are plain ASCII with no NUL.
        if (text.size() - pos >= 32) {
            std::uint64_t w[4];
            std::memcpy(w, text.data() + pos, sizeof w);
            // After the OR, a top bit set in any of the 32 bytes shows up in a single test.
            std::uint64_t special = (w[0] | w[1] | w[2] | w[3]) & HIGH;
            for (const std::uint64_t word : w) special |= has_zero_byte(word);
            if (special == 0) {
                pos += 32;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80) {
            char32_t ignored;
            // On success decode has to move pos past the character, since the loop goes on without
            // a step of its own.
            if (!utf8::decode(text, pos, ignored)) {
                found.invalid_utf8 = pos;
                return found;
            }
            continue;
        }
        if (c == 0 && found.nul == std::string_view::npos) found.nul = pos;
        ++pos;
    }
    return found;
}

[[noreturn]] void fail_at(std::string_view text, std::size_t offset, const std::string& cause) {
    const Position p = position_of(text, offset);
    throw ParseError(p.line, p.column, cause);
}

}  // namespace

// Built piece by piece: GCC 12 warns falsely (-Wrestrict) about "..." + std::string here.
std::string not_a_number(std::string_view word) {
    std::string message = "\"";
    message.append(word);
    message.append("\" is not a number (only NaN, Infinity and -Infinity are)");
    return message;
}

std::string nested_too_deep() { return "nested deeper than " + std::to_string(MAX_NESTING) + " levels"; }

// Call it only for a parse that failed: it throws whatever the result says. skip must not exceed
// the size of the text, or substr throws instead.
void explain(std::string_view text, std::size_t skip, const rapidjson::ParseResult& parsed,
             const std::optional<AdapterStop>& stop) {
    // These two come before the parser's own error, which a NUL taken as the end of the text would
    // make misleading.
    const Scan scanned = scan(text);
    if (scanned.invalid_utf8 != std::string_view::npos) fail_at(text, scanned.invalid_utf8, "invalid UTF-8");
    if (scanned.nul != std::string_view::npos) fail_at(text, scanned.nul, "NUL character");
    const std::string_view rest = text.substr(skip);
    const std::size_t offset = parsed.Offset();  // from the start of the parsed text
    std::size_t at = offset;
    rapidjson::ParseErrorCode code = parsed.Code();
    // The parser only knows that its handler stopped it; the handler's own record says where and
    // why.
    if (code == rapidjson::kParseErrorTermination && stop) {
        at = stop->offset;
        if (at == std::string_view::npos) {  // at the bracket the parser has just taken
            at = offset;
            if (at > 0 && (rest[at - 1] == '[' || rest[at - 1] == '{')) --at;
        }
        // A cause in words is final, while a parser code still goes through syntax_error like the
        // parser's own.
        if (const auto* words = std::get_if<std::string>(&stop->cause)) fail_at(text, skip + at, *words);
        code = std::get<rapidjson::ParseErrorCode>(stop->cause);
    }
    // Kept as a statement of its own because syntax_error may move at; inside the call below, skip
    // + at could be evaluated first.
    const std::string cause = syntax_error(rest, at, code);
    fail_at(text, skip + at, cause);
}

}  // namespace internal
}  // namespace core::json
