// The XML parser: one forward pass over a text cursor that builds the element
// tree as it goes. It validates nothing and rejects nothing; malformed input
// gives whatever tree the pass could build.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "core/strings/ParseEngine.h"
#include "core/strings/XString.h"
#include "xml/AttributeSet.h"
#include "xml/TreeInfo.h"
#include "xml/TreeNode.h"
#include "xml/XmlReferences.h"

namespace {

// Alternates between text() and markup() until the input ends or a step returns false. The
// functions share one cursor and m_current, the innermost open element: a start tag moves it down,
// an end tag or "/>" moves it up. Closing the root ends the parse, so whatever follows the root is
// not read.
class XmlParser {
public:
    XmlParser(ParseEngine &cursor, bool autoTrim, bool uniqueNames, bool lowerCaseNames)
        : m_in(cursor), m_autoTrim(autoTrim), m_uniqueNames(uniqueNames), m_lowerCaseNames(lowerCaseNames)
    {
    }

    TreeNode *run(bool *openedElement);

private:
    // Each returns false when the parse ends there.
    bool text();
    // joined: the run follows a CDATA section and continues its characters.
    bool textRun(bool joined);
    bool cdataSection();
    bool markup();
    bool declaration();
    bool instruction();
    bool endTag();
    bool startTag();
    bool attributes(TreeNode &element, bool &empty);
    // Closes the current element; false when it was the root.
    bool closeCurrent();

    ParseEngine &m_in;
    const bool m_autoTrim;
    const bool m_uniqueNames;
    const bool m_lowerCaseNames;
    TreeNode *m_root = nullptr;
    // Null until the first start tag, which is how the other steps tell the part before the root
    // from its inside.
    TreeNode *m_current = nullptr;
    // The root exists before any tag is read, so this flag is what tells the caller whether the
    // input held an element at all.
    bool m_opened = false;
    StringBuffer m_name;
    StringBuffer m_value;
};

// The root is made first because a declaration or doctype ahead of the first element needs its
// document to be stored in. A parse that ends early still returns the tree built so far; null
// means only that the root could not be made.
TreeNode *XmlParser::run(bool *openedElement)
{
    m_root = TreeNode::createRoot("empty");
    if (!m_root)
        return nullptr;
    while (!m_in.atEnd()) {
        if (m_current) {
            if (!text())
                break;
        } else {
            // Before the root opens there is no element to hold text, so everything up to the next
            // '<' is dropped.
            m_in.seekToChar('<');
        }
        if (m_in.atEnd() || !markup())
            break;
    }
    if (openedElement)
        *openedElement = m_opened;
    return m_root;
}

// Text and CDATA sections alternate up to the next markup; text after a
// section belongs to the same characters, as in any reader.
bool XmlParser::text()
{
    // With "a<![CDATA[b]]>c" the last run is joined, which gives "abc"; treated as a fresh run it
    // would give "ab c".
    for (bool joined = false;; joined = true) {
        if (!textRun(joined))
            return false;
        if (std::strncmp(m_in.current(), "<![CDATA[", 9) != 0)
            return true;
        if (!cdataSection())
            return false;
    }
}

bool XmlParser::textRun(bool joined)
{
    // Reads up to the next '<' or the end of the input. With auto-trim "  hi  " is stored as "hi",
    // otherwise with its blanks.
    TreeNode &node = *m_current;
    const char *base = m_in.current();
    const char *p = base;
    while (isWhitespaceByte(*p))
        ++p;
    const char *textStart = p;
    const char *lt = std::strchr(p, '<');
    const char *end = lt ? lt : p + std::strlen(p);
    const char *textEnd = end;
    if (m_autoTrim)
        while (textEnd > textStart && isWhitespaceByte(textEnd[-1]))
            --textEnd;
    const char *from = m_autoTrim ? textStart : base;
    if (textEnd > textStart) {
        StringBuffer *content = node.getContentSb();
        if (!content)
            return false;
        // Text that resumes after a child element is set off by a blank: <a>x<b/>y</a> gives a the
        // content "x y".
        if (!joined && !content->isEmpty())
            content->appendChar(' ');
        if (!xmlrefs::appendDecoded(*content, from, uint32_t(textEnd - from), xmlrefs::Raw::Text))
            return false;
    } else if (!m_autoTrim && textStart > base && node.getNumChildren() == 0) {
        // A run of nothing but whitespace is kept only without auto-trim and before the first
        // child, so <a>  </a> keeps its two blanks while the indentation between later children is
        // not stored.
        StringBuffer *content = node.getContentSb();
        if (!content || !xmlrefs::appendNormalised(*content, base, uint32_t(textStart - base), xmlrefs::Raw::Text))
            return false;
    }
    // The cursor moves by the untrimmed length, so trimming never changes where the next markup is
    // looked for.
    m_in.advance(uint32_t(end - base));
    return true;
}

bool XmlParser::cdataSection()
{
    // Steps over the 9 bytes of "<![CDATA[". The characters inside are not decoded as references,
    // since '&' has no special meaning in a CDATA section.
    m_in.advance(9);
    StringBuffer *content = m_current->getContentSb();
    if (!content)
        return false;
    m_current->setCdata(true);
    const char *start = m_in.current();
    const char *close = std::strstr(start, "]]>");
    // Without a closing "]]>" the rest of the input becomes content and the parse ends there.
    if (!close) {
        const uint32_t n = uint32_t(std::strlen(start));
        xmlrefs::appendNormalised(*content, start, n, xmlrefs::Raw::Text);
        m_in.advance(n);
        return false;
    }
    if (!xmlrefs::appendNormalised(*content, start, uint32_t(close - start), xmlrefs::Raw::Text))
        return false;
    m_in.advance(uint32_t(close - start) + 3);
    return true;
}

bool XmlParser::markup()
{
    m_in.nextChar();
    // The kind is taken from the byte right after '<', before blanks are skipped, so '!', '?' and
    // '/' count only in that position.
    const char kind = m_in.peek();
    m_in.skipWhitespace();
    if (m_in.atEnd())
        return false;
    switch (kind) {
    case '!': return declaration();
    case '?': return instruction();
    case '/': return endTag();
    default: return startTag();
    }
}

bool XmlParser::declaration()
{
    // A comment leaves nothing in the tree; one that is never closed ends the parse.
    if (std::strncmp(m_in.current(), "!--", 3) == 0)
        return m_in.skipPastExact("-->");
    if (m_in.lookingAtNoCase("!DOCTYPE")) {
        // markup() has already consumed the '<', so it is put back into the stored text and the
        // balance starts at depth 1. In <!DOCTYPE a [<!ELEMENT a ANY>]> the inner pair goes to 2
        // and back, and only the last '>' closes the doctype.
        m_value.setString("<");
        if (!m_in.captureBalanced('<', '>', 1, m_value))
            return false;
        TreeInfo *doc = m_root->getDocument();
        doc->m_doctype.appendSb(m_value);
        doc->m_doctype.appendChar('\n');
        return true;
    }
    m_in.seekToChar('>');
    m_in.nextChar();
    return true;
}

bool XmlParser::instruction()
{
    m_in.nextChar();
    TreeInfo *doc = m_root->getDocument();
    // The blank in "xml " keeps the declaration apart from targets that merely begin with xml,
    // such as xml-stylesheet.
    const bool isDecl = m_in.lookingAtNoCase("xml ");
    if (isDecl || m_in.lookingAtNoCase("xml-stylesheet")) {
        m_name.weakClear();
        m_in.captureToAnyOf(" \t\r\n/>", m_name);
        m_in.skipWhitespace();
        m_in.skipChar('/');
        if (isDecl) {
            TreeNode::parseAttributeList(m_in, &doc->m_declaration, nullptr);
        } else if (AttributeSet *set = TreeNode::parseAttributeList(m_in, nullptr, nullptr)) {
            // The document takes over the set when the append succeeds; otherwise it has to be
            // deleted here.
            if (!doc->m_stylesheets.appendObject(set))
                delete set;
        }
        return true;
    }
    // Both characters were consumed before this point, so they are restored to store the
    // instruction whole.
    m_value.setString("<?");
    if (m_in.seekPast("?>", m_value)) {
        doc->m_processingInstructions.appendSb(m_value);
        doc->m_processingInstructions.appendChar('\n');
    }
    return true;
}

bool XmlParser::closeCurrent()
{
    TreeNode *node = m_current;
    // Without auto-trim, blanks ahead of the first child were stored as content. Once the element
    // proves to have children they are mere layout: for <a> <b/> </a> the content trims to nothing
    // and is dropped, while " x " becomes "x".
    if (!m_autoTrim && node->getNumChildren() > 0 && node->hasContent()) {
        StringBuffer *content = node->getContentSb();
        content->trimWhitespace();
        if (content->isEmpty())
            node->dropContent();
    }
    if (node == m_root)
        return false;
    m_current = node->getParent();
    return true;
}

// The name in the end tag is not compared with the open element: in <a><b></a> the end tag closes
// b. An end tag before the root is passed over.
bool XmlParser::endTag()
{
    // Stopping at a '<' that comes before any '>' leaves the next tag intact when this one lacks
    // its '>'.
    m_in.seekToCharBefore('>', '<');
    if (m_in.atEnd())
        return false;
    if (m_in.peek() == '>')
        m_in.nextChar();
    return !m_current || closeCurrent();
}

bool XmlParser::startTag()
{
    m_name.weakClear();
    m_in.captureToAnyOf7(" \t\r\n/>>", m_name);
    // Input that ends within the name adds no element, and m_opened stays as it was.
    if (m_in.atEnd())
        return false;
    if (m_name.containsChar('<'))
        m_name.removeChar('<');
    TreeNode *element;
    if (m_current) {
        element = TreeNode::appendNewChild(m_current, m_name.getString());
        if (!element)
            return false;
    } else {
        // The first start tag renames the ready-made root instead of adding a node, so the
        // document reached through it stays the same.
        element = m_root;
        element->setTagN(m_name.getString(), m_name.getSize());
    }
    m_opened = true;
    m_current = element;
    bool empty = false;
    if (!attributes(*element, empty))
        return false;
    // An empty-element tag closes at once; when it is the root, as in <a/>, that ends the parse.
    return !empty || closeCurrent();
}

bool XmlParser::attributes(TreeNode &element, bool &empty)
{
    for (;;) {
        m_in.skipWhitespace();
        const char c = m_in.peek();
        if (c == 0)
            return false;
        if (c == '>') {
            m_in.nextChar();
            return true;
        }
        // The slash only sets the flag; the loop goes on until '>' is consumed.
        if (c == '/') {
            empty = true;
            m_in.nextChar();
            continue;
        }
        m_name.weakClear();
        m_in.captureToAnyOf7(" \t\r\n=/>", m_name);
        if (m_name.containsAnyOf("\"'<")) {
            m_name.removeChar('"');
            m_name.removeChar('\'');
            m_name.removeChar('<');
        }
        m_in.skipWhitespace();
        m_value.weakClear();
        // A name without '=' gets an empty value. If the name is empty because the capture stopped
        // at '=', that character is consumed here, so the loop still moves forward.
        if (m_in.peek() == '=') {
            m_in.nextChar();
            m_in.skipWhitespace();
            const char quote = m_in.peek();
            const char *start;
            const char *stop;
            if (quote == '"' || quote == '\'') {
                m_in.nextChar();
                start = m_in.current();
                stop = std::strchr(start, quote);
            } else {
                start = m_in.current();
                stop = std::strpbrk(start, "\"'");
            }
            // When no closing quote is found, the value runs to the end of the input.
            const uint32_t n = uint32_t(stop ? stop - start : std::strlen(start));
            if (!xmlrefs::appendDecoded(m_value, start, n, xmlrefs::Raw::Attribute))
                return false;
            m_in.advance(n);
            if (m_in.peek() == '"' || m_in.peek() == '\'')
                m_in.nextChar();
        }
        // A value without a name is dropped, but its characters have been consumed.
        if (!m_name.isEmpty() && !element.addAttribute(m_name, m_value.getString(), m_value.getSize(),
                                                       m_uniqueNames, m_lowerCaseNames))
            return false;
    }
}

} // namespace

TreeNode *TreeNode::parseXml(ParseEngine &cursor, LogBase *, bool autoTrim, bool uniqueNames, bool lowerCaseNames,
                             bool *openedElement)
{
    // Empty input gives null, whereas input without any element gives a root still named "empty"
    // and openedElement set to false.
    if (cursor.length() == 0)
        return nullptr;
    XmlParser parser(cursor, autoTrim, uniqueNames, lowerCaseNames);
    return parser.run(openedElement);
}

TreeNode *TreeNode::parseXmlSb(const StringBuffer &sb, LogBase *log, bool autoTrim, bool uniqueNames,
                               bool lowerCaseNames, bool *openedElement)
{
    if (sb.isEmpty())
        return nullptr;
    // The parse only reads, so the cursor works on the caller's bytes.
    ParseEngine cursor;
    // The text is borrowed, so sb must stay alive and unchanged until the parse returns.
    cursor.borrowText(sb.getString(), sb.getSize());
    return parseXml(cursor, log, autoTrim, uniqueNames, lowerCaseNames, openedElement);
}

bool TreeNode::loadXmlFileBytes(XString &path, DataBuffer &db, LogBase &log)
{
    // Conversion has to come before parsing, because the parser looks for single-byte characters
    // and a terminating zero, which UTF-16 text would break.
    return db.loadFileX(path, log) && db.convertXmlToUtf8(log);
}

TreeNode *TreeNode::parseXmlFile(XString &path, LogBase *log, bool autoTrim, bool uniqueNames, bool lowerCaseNames,
                                 bool *openedElement)
{
    LogNull nullLog;
    LogBase &lg = log ? *log : nullLog;
    DataBuffer db;
    if (!loadXmlFileBytes(path, db, lg))
        return nullptr;
    StringBuffer text;
    ParseEngine cursor;
    if (!text.takeDataBuffer(db) || !cursor.takeSb(text))
        return nullptr;
    return parseXml(cursor, log, autoTrim, uniqueNames, lowerCaseNames, openedElement);
}

// Fills the given set, or makes one when set is null, which the caller then owns. It reads through
// the closing '>', with the cursor expected past the target name.
AttributeSet *TreeNode::parseAttributeList(ParseEngine &cursor, AttributeSet *set, LogBase *)
{
    AttributeSet *made = nullptr;
    if (!set) {
        made = set = AttributeSet::createNew();
        if (!set)
            return nullptr;
    }
    StringBuffer name, value;
    cursor.skipWhitespace();
    while (cursor.peek() != '>' && !cursor.atEnd()) {
        const int32_t before = cursor.position();
        name.weakClear();
        value.weakClear();
        cursor.captureToAnyOf(" \t\r\n=?>", name);
        name.removeChar('"');
        cursor.skipWhitespace();
        if (cursor.peek() == '=') {
            cursor.nextChar();
            cursor.skipWhitespace();
            bool quoted = false;
            if (cursor.peek() == '"') {
                cursor.nextChar();
                quoted = true;
            }
            if (cursor.peek() == '\'') {
                cursor.nextChar();
                quoted = true;
            }
            StringBuffer raw;
            // A quoted value may contain blanks and an unquoted one ends at the first; in both
            // cases a line break ends the value too.
            cursor.captureToAnyOf(quoted ? "\"'\r\n" : " \t\"'\r\n", raw);
            raw.removeChar('"');
            xmlrefs::appendDecoded(value, raw.getString(), raw.getSize(), xmlrefs::Raw::Attribute);
            if (cursor.peek() == '"')
                cursor.nextChar();
            if (cursor.peek() == '\'')
                cursor.nextChar();
        }
        set->addSb(name, value.getString(), value.getSize());
        cursor.skipWhitespace();
        // Takes the '?' of the closing "?>" so that the loop sees '>' next and does not read it as
        // another name.
        if (cursor.peek() == '?') {
            cursor.nextChar();
            cursor.skipWhitespace();
        }
        // A round that consumed nothing is pushed on by one character, so the loop cannot stand
        // still.
        if (cursor.position() == before)
            cursor.nextChar();
    }
    if (cursor.peek() == '>')
        cursor.nextChar();
    // Only a set made here is discarded for being empty; a set passed in is returned even without
    // entries.
    if (made && made->getCount() == 0) {
        delete made;
        return nullptr;
    }
    return set;
}

// Does for a single snippet what instruction() does during a parse. It returns false, adding
// nothing, when the text is not an xml-stylesheet instruction or holds no attributes.
bool TreeNode::addStylesheetText(const char *text)
{
    TreeInfo *doc = getDocument();
    if (!doc || !doc->isValid() || !text)
        return false;
    const char *lt = std::strchr(text, '<');
    if (!lt)
        return false;
    ParseEngine cursor(lt + 1);
    cursor.skipWhitespace();
    if (!cursor.lookingAtNoCase("?xml-stylesheet"))
        return false;
    StringBuffer name;
    // The captured name is not used; the capture moves the cursor past the target to the first
    // attribute.
    cursor.captureToAnyOf(" \t\r\n/>", name);
    cursor.skipWhitespace();
    cursor.skipChar('/');
    AttributeSet *set = parseAttributeList(cursor, nullptr, nullptr);
    if (!set)
        return false;
    if (!doc->m_stylesheets.appendObject(set)) {
        delete set;
        return false;
    }
    return true;
}
