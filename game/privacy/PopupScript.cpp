/*
 * Cuts script text into names, bodies, commands and tokens without running any of it. Blocks and
 * parameters are found by one forward walk over their marks, while a second walker keeps pace to
 * supply the name before each opening mark. Command lists are cut on their own, with balanced
 * brackets holding a conditional in one piece. For a condition, the operator's position and length
 * are what the token reader needs to fetch both sides. Returned texts are copies, so they outlive
 * the text passed in.
 */
#include "game/privacy/PopupScript.h"

#include <algorithm>

namespace nimbleton {

namespace {
bool isNameSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }
bool isTokenSeparator(char c) { return c == ' ' || c == '\t' || c == ';'; }
}  // namespace

// The result has at least one part: an empty path gives one empty part, and "a..b" gives "a", ""
// and "b".
PathParts splitPath(std::string_view path) {
    PathParts parts;
    std::size_t b = 0;
    while (true) {
        auto d = path.find('.', b);
        if (d == std::string_view::npos) {
            parts.emplace_back(path.substr(b));
            return parts;
        }
        parts.emplace_back(path.substr(b, d - b));
        b = d + 1;
    }
}

std::string scanName(std::string_view text, std::size_t openPos) {
    if (openPos > text.size()) openPos = text.size();
    bool hasEnd = false;
    std::size_t end = 0, start = 0;
    // Separators met before any colon are passed over, and each further colon moves the end left:
    // for "x a:b:{" the name is "a".
    for (std::size_t i = openPos; i-- > 0;) {
        char c = text[i];
        if (c == ':') {
            hasEnd = true;
            end = i;
        } else if (hasEnd && isNameSeparator(c)) {
            start = i + 1;
            break;
        }
    }
    if (!hasEnd || end <= start) return {};
    return std::string(text.substr(start, end - start));
}

namespace {

// scanName for opening marks met in text order, in one forward walk: the name belongs to the last run
// (between separators) holding a ":" before the mark, and ends at that run's first ":". Asking scanName
// at every mark would walk back over the whole text each time where no separator stops it.
class NameScanner {
public:
    explicit NameScanner(std::string_view text) : text_(text) {}

    // Positions must not go down from call to call, since the walk never turns back. A found name
    // stays until a later run has a colon, so in "a:{x} {y}" the second block is also named "a".
    std::string nameAt(std::size_t openPos) {
        openPos = std::min(openPos, text_.size());
        for (; pos_ < openPos; ++pos_) {
            const char c = text_[pos_];
            if (c == ':' && !runHasColon_) {
                runHasColon_ = true;
                hasName_ = true;
                nameStart_ = runStart_;
                nameEnd_ = pos_;
            } else if (isNameSeparator(c)) {
                runStart_ = pos_ + 1;
                runHasColon_ = false;
            }
        }
        if (!hasName_ || nameEnd_ <= nameStart_) return {};
        return std::string(text_.substr(nameStart_, nameEnd_ - nameStart_));
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t runStart_ = 0;
    bool runHasColon_ = false;
    bool hasName_ = false;
    std::size_t nameStart_ = 0, nameEnd_ = 0;
};

}  // namespace

NamedTexts parseObj(std::string_view text) {
    NamedTexts out;
    NameScanner names(text);
    int depth = 0;
    std::size_t open = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{') {
            if (depth == 0) open = i;
            ++depth;
        } else if (c == '}' && depth > 0) {
            // Only the brace that brings the depth back to zero ends a block, so nested blocks
            // stay unparsed in the body; a stray closing brace outside a block is ignored.
            if (--depth == 0) {
                out.emplace_back(names.nameAt(open), std::string(text.substr(open + 1, i - open - 1)));
            }
        }
    }
    return out;
}

NamedTexts parsePrm(std::string_view text) {
    NamedTexts out;
    NameScanner names(text);
    bool open = false;
    std::size_t openPos = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Quotes simply alternate between opening and closing, as there is no escape for a quote
        // inside a value; a value left open at the end is dropped.
        if (text[i] != '\'') continue;
        if (!open) {
            open = true;
            openPos = i;
        } else {
            open = false;
            out.emplace_back(names.nameAt(openPos), std::string(text.substr(openPos + 1, i - openPos - 1)));
        }
    }
    return out;
}

std::optional<std::string> findBody(const NamedTexts& list, std::string_view name) {
    for (const auto& [n, body] : list) {
        if (n == name) return body;
    }
    return std::nullopt;
}

std::optional<std::pair<std::size_t, std::size_t>> findBrace(std::string_view text, char open, char close,
                                                             std::size_t from) {
    int depth = 0;
    std::size_t openPos = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        char c = text[i];
        if (c == open) {
            if (depth == 0) openPos = i;
            ++depth;
        } else if (c == close && depth > 0) {
            // Marks nested in the group only change the depth: in "a[b[c]]" from 0 the result is 1
            // and 6.
            if (--depth == 0) return std::make_pair(openPos, i);
        }
    }
    return std::nullopt;
}

std::optional<std::string> subFromBrace(std::string_view text, char open, char close, std::size_t from) {
    auto g = findBrace(text, open, close, from);
    if (!g) return std::nullopt;
    return std::string(text.substr(g->first + 1, g->second - g->first - 1));
}

// A name that starts with "_" has an empty prefix, which differs from having none.
std::optional<std::string> getPrefix(std::string_view name) {
    auto p = name.find('_');
    if (p == std::string_view::npos) return std::nullopt;
    return std::string(name.substr(0, p));
}

CmdSplit splitCmdList(std::string_view text) {
    CmdSplit out;
    const std::size_t n = text.size();
    std::size_t start = 0, i = 0;
    // Every branch that ends an item moves `start` forward by at least one, so the walk ends even where
    // it steps back to the new item's start.
    while (i < n) {
        char c = text[i];
        if (c == '[') {
            // The search starts at the item's start and the whole group is skipped, so a ";"
            // inside it cuts nothing: "a;c?[b;c];d;" gives "a;", "c?[b;c];" and "d;".
            auto g = findBrace(text, '[', ']', start);
            if (!g) {
                out.unclosedBracket = true;
                break;
            }
            std::size_t close = g->second;
            std::size_t itemEnd = std::min(close + 2, n);
            out.items.emplace_back(text.substr(start, itemEnd - start));
            start = close + 2;
            i = start + 1;
        } else if (c == ';') {
            out.items.emplace_back(text.substr(start, i + 1 - start));
            start = i + 1;
            i = start + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// For "a == b" with pos 2 and len 2 the left end steps back from 2 to 1, giving "a", and the right
// start moves from 4 to 5, giving "b".
Tokens tokensAround(std::string_view text, std::size_t pos, std::size_t len) {
    Tokens t;
    std::size_t j = std::min(pos, text.size());
    while (j > 0 && isTokenSeparator(text[j - 1])) --j;
    std::size_t k = j;
    while (k > 0 && !isTokenSeparator(text[k - 1])) --k;
    t.left = std::string(text.substr(k, j - k));

    std::size_t r = std::min(pos + len, text.size());
    while (r < text.size() && isTokenSeparator(text[r])) ++r;
    if (r >= text.size()) {
        t.right = std::string(text);
    } else {
        std::size_t e = r;
        while (e < text.size() && !isTokenSeparator(text[e])) ++e;
        t.right = std::string(text.substr(r, e - r));
    }
    return t;
}

std::optional<ConditionOp> findConditionOp(std::string_view condition) {
    // The two-character operators come first, or "a>=b" would match as ">". The list order
    // outranks the position: "a<b==c" gives "==".
    static const char* const kOps[] = {"==", "!=", ">=", "<=", ">", "<"};
    for (const char* op : kOps) {
        auto p = condition.find(op);
        if (p != std::string_view::npos) return ConditionOp{op, p};
    }
    return std::nullopt;
}

}  // namespace nimbleton
