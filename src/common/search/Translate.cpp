/*
 * Turns a blank-separated search expression into a Jet LIKE condition on one field, and checks
 * whether that condition may run. tokens() splits the text, sorts each word with kindOf and
 * inserts the implicit "and"s. translate() writes each token out as text. translateChecked() first
 * tests the field name, then runs StructureCheck over the same tokens. That check is a recursive
 * descent parser that keeps only the first error message it meets.
 */
#include "common/search/Translate.h"

#include <QRegularExpression>
#include <QStringList>
#include <vector>

namespace vnk {

namespace {

enum class Kind { Term, And, Or, Not, Open, Close };

struct Token {
    Kind kind;
    QString word;
};

Kind kindOf(const QString& word)
{
    // Upper-casing lets "and", "Or" and "not" match the Latin forms; the Chinese operators and the
    // symbols are unaffected by it.
    const QString w = word.toUpper();
    if (w == QLatin1String("AND") || w == QLatin1String("&") || w == QStringLiteral("和") || w == QStringLiteral("与"))
        return Kind::And;
    if (w == QLatin1String("OR") || w == QLatin1String("|") || w == QStringLiteral("或"))
        return Kind::Or;
    if (w == QLatin1String("NOT") || w == QLatin1String("!") || w == QStringLiteral("非") || w == QStringLiteral("！"))
        return Kind::Not;
    if (w == QLatin1String("(") || w == QStringLiteral("（"))
        return Kind::Open;
    if (w == QLatin1String(")") || w == QStringLiteral("）"))
        return Kind::Close;
    return Kind::Term;
}

QString quoted(QString term)
{
    // Doubling the quote keeps it inside the Jet string literal: "O'Brien" becomes "O''Brien".
    return term.replace(QLatin1Char('\''), QLatin1String("''"));
}

bool singleWordForm(const QString& sourceStr)
{
    // Only the ASCII space splits words, so a lone "NOT" or "(" has no blank and is searched for
    // as text, never as an operator.
    return !sourceStr.contains(QLatin1Char(' '));
}

// The expression form's tokens in output order, implicit "and"s included.
std::vector<Token> tokens(const QString& sourceStr)
{
    std::vector<Token> out;
    // It starts true so the first term gets no leading "and". Every operator, ")" included, sets
    // it, so "(a) b" gets no implicit "and", and the check later reports the term after the right
    // parenthesis.
    bool afterOperator = true;
    for (const QString& word : sourceStr.split(QLatin1Char(' '))) {
        // Several blanks in a row yield empty words, which are skipped.
        if (word.isEmpty())
            continue;
        const Kind k = kindOf(word);
        if (k != Kind::Term) {
            out.push_back({k, word});
            afterOperator = true;
            continue;
        }
        // "a b" becomes the tokens a, and, b.
        if (!afterOperator)
            out.push_back({Kind::And, QStringLiteral("and")}); // implicit
        out.push_back({Kind::Term, word});
        afterOperator = false;
    }
    return out;
}

// Recursive descent over the grammar the database accepts:
//   or := and { OR and }    and := unary { AND unary }
//   unary := NOT unary | "(" or ")" | term
class StructureCheck {
public:
    explicit StructureCheck(const std::vector<Token>& t) : m_t(t) {}

    QString run()
    {
        // The token list is empty only for text made of blanks alone, such as "  ".
        if (m_t.empty())
            return QStringLiteral("检索表达式为空！");
        parseOr();
        // The tokens left over after a full parse are reported here. In "a NOT b" the parse stops
        // before NOT, so the message says "与" or "或" is missing.
        if (m_error.isEmpty() && m_pos < m_t.size())
            unexpected();
        return m_error;
    }

private:
    const Token* peek() const { return m_pos < m_t.size() ? &m_t[m_pos] : nullptr; }

    // Only the first message is kept, and each loop below stops once it is set.
    void fail(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = message;
    }

    // A token where an operator or the end was expected.
    void unexpected()
    {
        const Token& t = m_t[m_pos];
        // The order of these tests picks the most telling message: a stray ")" comes first, then
        // NOT, then a token right after ")".
        if (t.kind == Kind::Close && m_depth == 0)
            fail(QStringLiteral("检索表达式有误：右括号“%1”没有对应的左括号！").arg(t.word));
        else if (t.kind == Kind::Not)
            fail(QStringLiteral("检索表达式有误：“%1”前面缺少“与”或“或”！").arg(t.word));
        else if (m_pos > 0 && m_t[m_pos - 1].kind == Kind::Close)
            fail(QStringLiteral("检索表达式有误：右括号“%1”后面缺少“与”或“或”！").arg(m_t[m_pos - 1].word));
        else if (m_depth > 0)
            fail(QStringLiteral("检索表达式有误：左括号没有对应的右括号！"));
        else
            fail(QStringLiteral("检索表达式有误：“%1”的位置不对！").arg(t.word));
    }

    void parseOr()
    {
        parseAnd();
        while (m_error.isEmpty() && peek() && peek()->kind == Kind::Or) {
            ++m_pos;
            parseAnd();
        }
    }

    void parseAnd()
    {
        parseUnary();
        while (m_error.isEmpty() && peek() && peek()->kind == Kind::And) {
            ++m_pos;
            parseUnary();
        }
    }

    // Each "(" and NOT descends one level; the database refuses deep nesting
    // anyway, and the stack of this check must not be what stops it.
    static constexpr int kMaxNesting = 100;

    void parseUnary()
    {
        // Every "(" and NOT passes through here, so 101 nested levels fail before the recursion
        // grows any deeper.
        if (++m_nesting > kMaxNesting) {
            fail(QStringLiteral("检索表达式有误：括号或“非”嵌套超过 %1 层！").arg(kMaxNesting));
            return;
        }
        parseUnaryBody();
        --m_nesting;
    }

    void parseUnaryBody()
    {
        const Token* t = peek();
        if (!t) {
            // When the tokens run out, the last token is blamed. For "a and" the message says a
            // term is missing after "and".
            const Token& last = m_t.back();
            if (last.kind == Kind::Open)
                fail(QStringLiteral("检索表达式有误：左括号没有对应的右括号！"));
            else
                fail(QStringLiteral("检索表达式不完整：“%1”后面缺少检索词！").arg(last.word));
            return;
        }
        switch (t->kind) {
        case Kind::Term:
            ++m_pos;
            return;
        case Kind::Not:
            ++m_pos;
            parseUnary();
            return;
        case Kind::Open: {
            ++m_pos;
            // "( )" is refused at once, before the depth is raised.
            if (peek() && peek()->kind == Kind::Close) {
                fail(QStringLiteral("检索表达式有误：括号内没有检索词！"));
                return;
            }
            ++m_depth;
            parseOr();
            if (!m_error.isEmpty())
                return;
            // "( a" runs out of tokens inside the parenthesis.
            if (!peek()) {
                fail(QStringLiteral("检索表达式有误：左括号没有对应的右括号！"));
                return;
            }
            // In "( a NOT b )" the inner parse stops at NOT, which unexpected() then names.
            if (peek()->kind != Kind::Close) {
                unexpected();
                return;
            }
            --m_depth;
            ++m_pos;
            return;
        }
        case Kind::Close:
            // At depth 0, as in "a )", there is no matching "(". Otherwise, as in "( a and )", a
            // term was expected where the ")" stands.
            if (m_depth == 0)
                fail(QStringLiteral("检索表达式有误：右括号“%1”没有对应的左括号！").arg(t->word));
            else
                fail(QStringLiteral("检索表达式不完整：“%1”前面缺少检索词！").arg(t->word));
            return;
        case Kind::And:
        case Kind::Or:
            // This covers "and a" or "a or and b": an operator stands where a term must.
            fail(QStringLiteral("检索表达式有误：运算符“%1”前面缺少检索词！").arg(t->word));
            return;
        }
    }

    const std::vector<Token>& m_t;
    size_t m_pos = 0;
    int m_depth = 0;
    int m_nesting = 0;
    QString m_error;
};

} // namespace

QString translate(const QString& sourceStr, const QString& fieldStr)
{
    // "abc" on field title gives " title LIKE '*abc*' ".
    if (singleWordForm(sourceStr))
        return QLatin1Char(' ') + fieldStr + QStringLiteral(" LIKE '*") + quoted(sourceStr) + QStringLiteral("*' ");

    QString result;
    for (const Token& t : tokens(sourceStr)) {
        switch (t.kind) {
        case Kind::And: result += QStringLiteral(" and "); break;
        case Kind::Or: result += QStringLiteral(" or "); break;
        case Kind::Not: result += QStringLiteral(" not "); break;
        case Kind::Open: result += QStringLiteral(" ( "); break;
        case Kind::Close: result += QStringLiteral(" ) "); break;
        case Kind::Term:
            result += QLatin1Char(' ') + fieldStr;
            // A term that holds "*" is used as the pattern as written, so "ab*" matches only a
            // start. Any other term is wrapped in "*" on both sides.
            if (t.word.contains(QLatin1Char('*')))
                result += QStringLiteral(" like '") + quoted(t.word) + QStringLiteral("' ");
            else
                result += QStringLiteral(" like '*") + quoted(t.word) + QStringLiteral("*' ");
            break;
        }
    }
    return result;
}

SearchCondition translateChecked(const QString& sourceStr, const QString& fieldStr)
{
    SearchCondition c;
    c.text = translate(sourceStr, fieldStr);
    // The field name goes into the condition as it stands: only a plain name may.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The text is already filled in and stays set even when an error is returned.
    if (!plainName.match(fieldStr).hasMatch()) {
        c.error = QStringLiteral("检索字段无效：%1").arg(fieldStr);
        return c;
    }
    // A text without blanks yields one quoted pattern, so it skips the structure check.
    if (singleWordForm(sourceStr))
        return c; // one quoted pattern: always well formed
    c.error = StructureCheck(tokens(sourceStr)).run();
    return c;
}

} // namespace vnk
