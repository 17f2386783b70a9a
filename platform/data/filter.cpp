/*
 * Turns filter text into a tree of conditions and tests that tree against the data set's active
 * record. The tokenizer cuts the text up, the parser builds the tree by recursive descent, binding
 * walks it to attach fields and convert literals, and evaluation then reads the attached fields
 * each time a record is tested. Bind has to run after Parse and before Evaluate, because until
 * then a field operand holds only a name. Malformed text and literals that don't fit their field
 * end in EDatabaseError.
 */
#include "platform/data/filter_p.h"

#include <vector>

#include "platform/core/exceptions.h"
#include "platform/data/values_p.h"

namespace tarvix {

// Which members count depends on kind: And and Or use left and right, Not uses left alone, Compare
// uses op, a and b, and IsNull uses a and negate. The child pointers own the subtrees, so dropping
// the root frees the whole tree.
struct FilterExpression::Node {
    enum Kind { And, Or, Not, Compare, IsNull } kind = Compare;
    enum Op { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;
    std::unique_ptr<Node> left, right;
    // Operands of a comparison: a field name, or a literal.
    struct Operand {
        QString fieldName;
        // Null until bindOperand fills it in; the node doesn't own the field, so the data set's
        // fields must outlive the binding.
        TField *field = nullptr;
        QVariant literal;
        bool isField = false;
        bool prefix = false; // 'abc*'
    } a, b;
    bool negate = false; // IS NOT NULL
};

namespace {

// Being noreturn, it lets callers go on without a return or an else after the call. The whole
// filter text goes along as the exception's second argument.
[[noreturn]] void syntaxError(const QString &text, const QString &why)
{
    throw EDatabaseError(QStringLiteral("Filtro inválido: %1").arg(why), text);
}

struct Token {
    enum Type { End, Name, String, Number, Op, LParen, RParen } type = End;
    QString text;
};

// Yields the tokens in text order and ends with an End token, even for an empty text; the parser
// relies on that last token to stop.
std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            t.type = c == QLatin1Char('(') ? Token::LParen : Token::RParen;
            ++i;
        } else if (c == QLatin1Char('\'')) {
            // '' inside a literal is one apostrophe.
            t.type = Token::String;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s.at(i) == QLatin1Char('\'')) {
                    // Two apostrophes are consumed together, so 'd''água' gives d'água, while a
                    // single one closes the literal.
                    if (i + 1 < n && s.at(i + 1) == QLatin1Char('\'')) {
                        t.text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                t.text += s.at(i++);
            }
            if (!closed)
                syntaxError(s, QStringLiteral("texto sem o apóstrofo final"));
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const int end = int(s.indexOf(close, i + 1));
            if (end < 0)
                syntaxError(s, QStringLiteral("nome de campo sem o fechamento"));
            t.type = Token::Name;
            t.text = s.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < n && s.at(i + 1).isDigit())) {
            t.type = Token::Number;
            t.text += c;
            ++i;
            // Any run of digits and points is taken here; 1.2.3 becomes one token and is refused
            // later, when operand() converts it.
            while (i < n && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.')))
                t.text += s.at(i++);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            t.type = Token::Name;
            // Points belong to the name, so a qualified name such as T.CODE stays one token.
            while (i < n && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_') || s.at(i) == QLatin1Char('.')))
                t.text += s.at(i++);
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
            t.type = Token::Op;
            t.text += c;
            ++i;
            // Joins a second character only for <=, >=, !=, == and <>. Of these == gets through as
            // a token and is turned down by parseComparison.
            if (i < n && (s.at(i) == QLatin1Char('=') || (c == QLatin1Char('<') && s.at(i) == QLatin1Char('>')))) {
                t.text += s.at(i);
                ++i;
            }
            if (t.text == QLatin1String("!"))
                syntaxError(s, QStringLiteral("operador '!'"));
        } else {
            syntaxError(s, QStringLiteral("caractere '%1'").arg(c));
        }
        out.push_back(t);
    }
    out.push_back(Token{});
    return out;
}

// Recursive descent with one method per precedence level: parseOr calls parseAnd, which calls
// parseNot, which calls parseComparison. So A = 1 OR B = 2 AND C = 3 groups as A = 1 OR (B = 2 AND
// C = 3).
class Parser {
public:
    Parser(const QString &text) : text_(text), tokens_(tokenize(text)) {}

    std::unique_ptr<FilterExpression::Node> parse()
    {
        auto node = parseOr();
        // parseOr stops at the first token it can't use; without this check a text like A = 1 B =
        // 2 would pass with its tail ignored.
        if (peek().type != Token::End)
            syntaxError(text_, QStringLiteral("'%1' inesperado").arg(peek().text));
        return node;
    }

private:
    using Node = FilterExpression::Node;

    const Token &peek() const { return tokens_[pos_]; }
    // Never moves past the End token, so peek() stays in range however often the parser asks for
    // more.
    Token take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    // Consumes the token only on a match, which lets callers probe for an optional word without
    // having to step back.
    bool keyword(const char *word)
    {
        if (peek().type == Token::Name && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Each further OR wraps the tree built so far as its left child, so A OR B OR C becomes (A OR
    // B) OR C and is evaluated from left to right.
    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        while (keyword("OR")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Or;
            n->left = std::move(left);
            n->right = parseAnd();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        while (keyword("AND")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::And;
            n->left = std::move(left);
            n->right = parseNot();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> parseNot()
    {
        if (keyword("NOT")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            // Recursing here rather than into parseAnd makes NOT bind tighter than AND and allows
            // NOT NOT; NOT A = 1 AND B = 2 means (NOT A = 1) AND B = 2.
            n->left = parseNot();
            return n;
        }
        if (peek().type == Token::LParen) {
            take();
            auto inner = parseOr();
            if (take().type != Token::RParen)
                syntaxError(text_, QStringLiteral("falta ')'"));
            return inner;
        }
        return parseComparison();
    }

    Node::Operand operand()
    {
        Node::Operand o;
        const Token t = take();
        switch (t.type) {
        case Token::Name:
            // The operand goes back with its default literal, an invalid QVariant, which stands
            // for null.
            if (t.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                return o; // null literal
            o.isField = true;
            o.fieldName = t.text;
            return o;
        case Token::String:
            o.literal = t.text;
            if (t.text.endsWith(QLatin1Char('*'))) {
                o.prefix = true;
                o.literal = t.text.left(t.text.size() - 1);
            }
            return o;
        case Token::Number: {
            bool ok = false;
            // A point makes the literal a double, otherwise it is a 64-bit integer. A whole number
            // beyond that range, such as 9223372036854775808, fails the conversion and is reported
            // as a syntax error.
            if (t.text.contains(QLatin1Char('.'))) {
                const double d = t.text.toDouble(&ok);
                o.literal = d;
            } else {
                const qlonglong v = t.text.toLongLong(&ok);
                o.literal = v;
            }
            if (!ok)
                syntaxError(text_, QStringLiteral("número '%1'").arg(t.text));
            return o;
        }
        default:
            syntaxError(text_, t.type == Token::End ? QStringLiteral("expressão incompleta")
                                                    : QStringLiteral("'%1' inesperado").arg(t.text));
        }
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto n = std::make_unique<Node>();
        n->a = operand();
        if (keyword("IS")) {
            n->kind = Node::IsNull;
            n->negate = keyword("NOT");
            if (!keyword("NULL"))
                syntaxError(text_, QStringLiteral("esperado NULL após IS"));
            if (!n->a.isField)
                syntaxError(text_, QStringLiteral("IS NULL sem campo"));
            return n;
        }
        const Token op = take();
        if (op.type != Token::Op)
            syntaxError(text_, op.type == Token::End ? QStringLiteral("expressão incompleta")
                                                     : QStringLiteral("esperado um operador antes de '%1'").arg(op.text));
        if (op.text == QLatin1String("="))
            n->op = Node::Eq;
        else if (op.text == QLatin1String("<>") || op.text == QLatin1String("!="))
            n->op = Node::Ne;
        else if (op.text == QLatin1String("<"))
            n->op = Node::Lt;
        else if (op.text == QLatin1String(">"))
            n->op = Node::Gt;
        else if (op.text == QLatin1String("<="))
            n->op = Node::Le;
        else if (op.text == QLatin1String(">="))
            n->op = Node::Ge;
        else
            syntaxError(text_, QStringLiteral("operador '%1'").arg(op.text));
        n->b = operand();
        // "= NULL" reads as IS NULL.
        if ((n->op == Node::Eq || n->op == Node::Ne) && !n->b.isField && values::IsNull(n->b.literal) && n->a.isField) {
            n->kind = Node::IsNull;
            n->negate = n->op == Node::Ne;
        }
        return n;
    }

    QString text_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

void bindOperand(FilterExpression::Node::Operand &o, TDataSet *ds)
{
    if (o.isField)
        o.field = ds->FieldByName(o.fieldName);
}

// A literal compared with a field takes the field's type, so that '05/03/2024' compares as a
// date and '10' as a number.
void coerceLiteral(FilterExpression::Node::Operand &lit, const FilterExpression::Node::Operand &other)
{
    // Leaves alone pairs without a literal and a bound field, and null literals. This also covers
    // the unused second operand of an IsNull node.
    if (lit.isField || !other.isField || values::IsNull(lit.literal) || !other.field)
        return;
    const TFieldType t = other.field->DataType();
    if (t == ftString || t == ftFixedChar || t == ftMemo || t == ftFmtMemo)
        return;
    try {
        QVariant v = lit.literal;
        // Numbers in the filter text are written with a point.
        if (v.metaType().id() == QMetaType::Double)
            v = values::FromCurrency(Currency::FromDouble(v.toDouble()));
        if (t == ftFloat && values::IsCurrency(v))
            v = v.value<Currency>().ToDouble();
        // The literal is replaced only once Coerce has succeeded, so the handler below can still
        // quote its earlier value.
        lit.literal = other.field->Coerce(v);
    } catch (const Exception &) {
        throw EDatabaseError(QStringLiteral("Filtro inválido: '%1' não é um valor válido para o campo '%2'")
                                 .arg(values::ToText(lit.literal), other.field->DisplayName()));
    }
}

// Visits the children first, then the leaf itself. Both operands are bound before either is
// coerced, since coerceLiteral needs the other side's field to know the type.
void bindNode(FilterExpression::Node *n, TDataSet *ds)
{
    if (!n)
        return;
    bindNode(n->left.get(), ds);
    bindNode(n->right.get(), ds);
    if (n->kind == FilterExpression::Node::Compare || n->kind == FilterExpression::Node::IsNull) {
        bindOperand(n->a, ds);
        bindOperand(n->b, ds);
        coerceLiteral(n->a, n->b);
        coerceLiteral(n->b, n->a);
    }
}

// Reads the field at the moment of the call, so one bound tree serves record after record.
QVariant valueOf(const FilterExpression::Node::Operand &o)
{
    return o.isField ? o.field->Value() : o.literal;
}

// True only when both sides are text. A quoted literal that coerceLiteral turned into a date no
// longer counts, and the pair goes to values::Compare instead.
bool isText(const FilterExpression::Node::Operand &a, const FilterExpression::Node::Operand &b)
{
    auto textType = [](const FilterExpression::Node::Operand &o) {
        if (!o.isField)
            return o.literal.metaType().id() == QMetaType::QString;
        const TFieldType t = o.field->DataType();
        return t == ftString || t == ftFixedChar || t == ftMemo || t == ftFmtMemo;
    };
    return textType(a) && textType(b);
}

bool evaluate(const FilterExpression::Node *n, TFilterOptions options)
{
    using Node = FilterExpression::Node;
    switch (n->kind) {
    case Node::And:
        return evaluate(n->left.get(), options) && evaluate(n->right.get(), options);
    case Node::Or:
        return evaluate(n->left.get(), options) || evaluate(n->right.get(), options);
    case Node::Not:
        return !evaluate(n->left.get(), options);
    case Node::IsNull:
        // With negate unset a null gives true; with it set, for IS NOT NULL, the inequality flips
        // the answer.
        return values::IsNull(valueOf(n->a)) != n->negate;
    case Node::Compare:
        break;
    }
    const QVariant a = valueOf(n->a), b = valueOf(n->b);
    // A null on either side makes the comparison false, <> included. Logic is two-valued here, so
    // a NOT around such a comparison gives true.
    if (values::IsNull(a) || values::IsNull(b))
        return false;
    const bool ci = options & foCaseInsensitive;
    const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
    int c;
    if (isText(n->a, n->b)) {
        QString x = a.toString(), y = b.toString();
        const bool prefix = !(options & foNoPartialCompare) && (n->a.prefix || n->b.prefix);
        if (prefix && (n->op == Node::Eq || n->op == Node::Ne)) {
            // The side that carried the asterisk is the prefix: with 'abc*' on the right, abcdef
            // matches. For <> the next line inverts the result; ordering operators skip this
            // branch and compare whole strings.
            const bool match = n->b.prefix ? x.startsWith(y, cs) : y.startsWith(x, cs);
            return (n->op == Node::Eq) == match;
        }
        if (n->a.isField && n->a.field->DataType() == ftFixedChar) {
            // Drops trailing blanks from the fixed-width value, so that AB followed by padding
            // equals 'AB'.
            while (x.endsWith(QLatin1Char(' ')))
                x.chop(1);
        }
        c = QString::compare(x, y, cs);
    } else {
        // The field's type decides how values are compared, the left one's first; two literals
        // have no field and go in as ftUnknown.
        const TField *f = n->a.isField ? n->a.field : (n->b.isField ? n->b.field : nullptr);
        c = values::Compare(f ? f->DataType() : ftUnknown, a, b, ci);
    }
    switch (n->op) {
    case Node::Eq:
        return c == 0;
    case Node::Ne:
        return c != 0;
    case Node::Lt:
        return c < 0;
    case Node::Gt:
        return c > 0;
    case Node::Le:
        return c <= 0;
    case Node::Ge:
        return c >= 0;
    }
    return false;
}

} // namespace

// Defined here because unique_ptr needs the complete Node to delete it, and the header only
// declares that type.
FilterExpression::~FilterExpression() = default;

std::unique_ptr<FilterExpression> FilterExpression::Parse(const QString &text)
{
    // Uses new because the constructor is private and make_unique couldn't reach it.
    std::unique_ptr<FilterExpression> e(new FilterExpression);
    e->root_ = Parser(text).parse();
    return e;
}

void FilterExpression::Bind(TDataSet *dataSet)
{
    bindNode(root_.get(), dataSet);
}

bool FilterExpression::Evaluate(TFilterOptions options) const
{
    return evaluate(root_.get(), options);
}

} // namespace tarvix
