#pragma once
// The text level of popup scripts: blocks name:{...}, parameters name:'value', balanced groups,
// kind prefixes, and the splitting and tokens of command lists. Pure functions of the text; the
// interpreter (CtrlEU) gives them their effects.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbleton {

using NamedTexts = std::vector<std::pair<std::string, std::string>>;
// A dotted property path cut at every ".".
using PathParts = std::vector<std::string>;
PathParts splitPath(std::string_view path);

// The name of the block or parameter whose opening mark stands at `openPos`: the text before the
// leftmost ":" of the run that ends it, back to a space, tab or ",", or to the start of the text.
std::string scanName(std::string_view text, std::size_t openPos);

// Top-level blocks name:{ body }, in text order; a block still open at the end is dropped.
NamedTexts parseObj(std::string_view text);
// Parameters name:'value', in text order; braces inside values are plain characters.
NamedTexts parsePrm(std::string_view text);
// The body of the first entry with that name.
std::optional<std::string> findBody(const NamedTexts& list, std::string_view name);

// Positions of the opening and closing marks of the first balanced group at or after `from`.
std::optional<std::pair<std::size_t, std::size_t>> findBrace(std::string_view text, char open, char close,
                                                             std::size_t from = 0);
// The inner text of that group.
std::optional<std::string> subFromBrace(std::string_view text, char open, char close, std::size_t from = 0);

// The text before the first "_", or none.
std::optional<std::string> getPrefix(std::string_view name);

// A command list cut into its items. Every simple command ends with ";"; a conditional's "]" takes the
// one character after it into its item, and the walk passes over the first character of every item
// after the first. Text after the last item is no item.
struct CmdSplit {
    std::vector<std::string> items;
    // A "[" without its "]": the walk stopped there and the rest of the text is no item.
    bool unclosedBracket = false;
};
CmdSplit splitCmdList(std::string_view text);

// Token rules of commands and conditions: the left token is read backward from `pos` (spaces, tabs and
// ";" right before it skipped), the right token forward from `pos + len`. When nothing but spaces, tabs
// and ";" follows, the right token is the whole text.
struct Tokens {
    std::string left;
    std::string right;
};
Tokens tokensAround(std::string_view text, std::size_t pos, std::size_t len);

// The operator of a condition: the first of "==", "!=", ">=", "<=", ">", "<" that occurs, at its first
// occurrence. None when the condition holds none of them.
struct ConditionOp {
    std::string op;
    std::size_t pos = 0;
};
std::optional<ConditionOp> findConditionOp(std::string_view condition);

}  // namespace nimbleton
