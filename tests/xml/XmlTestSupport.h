// Helpers of the XML tests: handle ownership, tree dumps, temporary files and
// the peers (xmllint, python3, iconv).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "tests/core/PeerTool.h"
#include "xml/AttributeSet.h"
#include "xml/ClsXml.h"
#include "xml/TreeInfo.h"
#include "xml/TreeNode.h"

// Releases a handle when the scope ends.
struct XmlHandle {
    // Creates a new object when given nothing. A handle passed in is taken over, so the caller
    // must not release it as well.
    explicit XmlHandle(ClsXml *x = ClsXml::create()) : p(x) {}
    ~XmlHandle() { ClsBase::releaseIfValid(p); }
    // A copy would release the same object a second time.
    XmlHandle(const XmlHandle &) = delete;
    XmlHandle &operator=(const XmlHandle &) = delete;
    ClsXml *operator->() const { return p; }
    ClsXml &operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
    ClsXml *p;
};

inline XString xs(const std::string &s) { return XString(s.c_str()); }

// tag[a=1,b=2]{content}(child child ...), depth-first.
inline std::string dumpTree(const TreeNode *n)
{
    // Lets a test compare the dump of a missing tree and fail on the text instead of crashing.
    if (!n)
        return "<null>";
    std::string s = n->getTag();
    if (n->getNumAttributes() > 0) {
        s += "[";
        StringBuffer name, value;
        for (int32_t i = 0; i < n->getNumAttributes(); ++i) {
            n->getAttributeNameValue(i, name, value);
            s += (i ? "," : "") + std::string(name.getString()) + "=" + value.getString();
        }
        s += "]";
    }
    // Tests for the content buffer, not for its length: a node without one prints no braces, while
    // an empty buffer prints "{}".
    if (n->contentSbOrNull())
        s += "{" + std::string(n->getContent()) + "}";
    if (n->getNumChildren() > 0) {
        s += "(";
        for (int32_t i = 0; i < n->getNumChildren(); ++i)
            s += (i ? " " : "") + dumpTree(n->getChild(i));
        s += ")";
    }
    return s;
}

// A root parsed from text; the test deletes it with freeDoc.
inline TreeNode *parse(const std::string &text, bool autoTrim = true)
{
    // Goes through a C string, so text after a zero byte is not parsed.
    StringBuffer sb(text.c_str());
    return TreeNode::parseXmlSb(sb, nullptr, autoTrim, false, false);
}

// Deletes the document, and the tree with it; root and pointers to its nodes must not be used
// afterwards. Null is accepted, for a parse that gave no tree.
inline void freeDoc(TreeNode *root)
{
    if (root)
        delete root->getDocument();
}

inline std::string xmlOf(ClsXml &x)
{
    XString out;
    x.GetXml(out);
    return out.getUtf8();
}

// A file in the temporary folder, removed at the end of the scope.
struct TempFile {
    explicit TempFile(const std::string &suffix)
    {
        // A writable array, because mkstemp puts the generated name over the six X's.
        char name[] = "/tmp/zdxmlXXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        base = name;
        path = base + suffix;
        // mkstemp needs the X's at the end of the name, so the suffix is added by renaming. The
        // file therefore exists, empty, before the first write.
        std::rename(base.c_str(), path.c_str());
    }
    ~TempFile() { std::remove(path.c_str()); }
    // Replaces the previous contents. The stream closes at the end of the statement, so a command
    // run next sees all the bytes.
    void write(const std::string &bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
    std::string read() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string base;
    std::string path;
};

// Fails the test clearly when a peer program is missing.
inline bool havePeer(const char *program)
{
    // The shell prints y only if it finds the program. Callers return when this is false, as the
    // test has already been marked as failed.
    const bool found = runPeer(std::string("command -v ") + program + " >/dev/null 2>&1 && echo y").out == "y\n";
    EXPECT_TRUE(found) << "peer program '" << program << "' is missing (tools/setup-debian.sh installs it)";
    return found;
}

// Wraps the text in single quotes. A quote inside closes the string, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
inline std::string shellQuote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
