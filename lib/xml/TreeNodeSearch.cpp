// Breadth-first walks over a subtree: searches that can resume after an
// earlier match, content gathering, base64 collection and the XML-DSig
// signature finder.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/containers/ExtPtrArrayRc.h"
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "xml/ClsXml.h"
#include "xml/TreeNode.h"

// Every call walks the subtree from its start again. While started is false, nodes are passed over
// untested until the one at the address after is met; testing begins with the node that follows it
// in the walk. With after null, testing begins at once. If after is not met in this walk, the
// result is null even when matching nodes exist.
TreeNode *TreeNode::searchAfter(const TreeNode *after, bool (*test)(const TreeNode &, const void *), const void *ctx)
{
    TreeNode *found = nullptr;
    bool started = after == nullptr;
    walkBreadthFirst([&](TreeNode &node) {
        if (!started) {
            // The node equal to after is not tested itself, so handing back the last match gives
            // the next one and not the same one again.
            started = &node == after;
            return WalkStep::Descend;
        }
        if (test(node, ctx)) {
            found = &node;
            return WalkStep::Stop;
        }
        return WalkStep::Descend;
    });
    return found;
}

TreeNode *TreeNode::searchForTag(const TreeNode *after, const char *tag)
{
    if (!tag)
        return nullptr;
    // The lambda captures nothing because test is a plain function pointer; whatever it needs has
    // to travel through ctx.
    return searchAfter(after, [](const TreeNode &n, const void *t) { return n.tagEquals(static_cast<const char *>(t)); },
                       tag);
}

namespace {

// Carries several arguments through the single ctx pointer of searchAfter. It only borrows the
// caller's strings and lives on the stack for the length of one search.
struct AttrQuery {
    const char *tag;
    const char *attrName;
    bool caseSensitive;
    const char *valuePattern;
};

struct ContentQuery {
    const char *tag;
    const char *pattern;
};

struct RecordQuery {
    const char *tag;
    const char *attrName;
    const char *attrValue;
    const char *content;
};

} // namespace

TreeNode *TreeNode::searchForAttribute(const TreeNode *after, const char *tag, const char *attrName,
                                       bool caseSensitive, const char *valuePattern)
{
    const AttrQuery q{tag, attrName, caseSensitive, valuePattern};
    return searchAfter(
        after,
        [](const TreeNode &n, const void *c) {
            const auto *q = static_cast<const AttrQuery *>(c);
            // A null tag accepts elements of any name here, while the searches below that take a
            // tag give up on null.
            return (!q->tag || n.tagMatches(q->tag, false)) && n.attrMatches(q->attrName, q->caseSensitive, q->valuePattern);
        },
        &q);
}

TreeNode *TreeNode::searchForContent(const TreeNode *after, const char *tag, const char *contentPattern)
{
    if (!tag)
        return nullptr;
    const ContentQuery q{tag, contentPattern};
    return searchAfter(
        after,
        [](const TreeNode &n, const void *c) {
            const auto *q = static_cast<const ContentQuery *>(c);
            // The tag has to be equal, but the content is matched as a wildcard pattern.
            return n.tagEquals(q->tag) && wildcardMatch(n.getContent(), q->pattern, true);
        },
        &q);
}

TreeNode *TreeNode::searchAllForContent(const TreeNode *after, const char *contentPattern)
{
    return searchAfter(
        after,
        [](const TreeNode &n, const void *p) { return wildcardMatch(n.getContent(), static_cast<const char *>(p), true); },
        contentPattern);
}

// Tag, attribute and content must all fit the same element. Unlike in searchForContent, the
// content is compared with compareStrings and not as a pattern.
TreeNode *TreeNode::searchForTagAttrContent(const TreeNode *after, const char *tag, const char *attrName,
                                            const char *attrValue, const char *content)
{
    if (!tag)
        return nullptr;
    const RecordQuery q{tag, attrName, attrValue, content};
    return searchAfter(
        after,
        [](const TreeNode &n, const void *c) {
            const auto *q = static_cast<const RecordQuery *>(c);
            return n.tagEquals(q->tag) && n.hasAttrWithValue(q->attrName, q->attrValue) &&
                   compareStrings(n.getContent(), q->content) == 0;
        },
        &q);
}

// Each visited node adds its content and then sep, even when the content is empty, so contents
// "a", "" and "b" with ',' give "a,,b".
void TreeNode::getAllContent(StringBuffer &out, char sep)
{
    bool any = false;
    walkBreadthFirst([&](TreeNode &node) {
        out.appendN(node.getContent(), node.getContentLength());
        out.appendChar(sep);
        any = true;
        return WalkStep::Descend;
    });
    // Only the separator after the last node is taken off. The flag guards text the caller already
    // had in out, which would lose a character if no node had been visited.
    if (any)
        out.shorten(1);
}

namespace {

// Whether tag is exactly one of the '|'-separated tags of list.
bool inSkipList(const char *tag, const char *list)
{
    const size_t n = std::strlen(tag);
    for (const char *p = list; p && *p;) {
        const char *bar = std::strchr(p, '|');
        const size_t len = bar ? size_t(bar - p) : std::strlen(p);
        // Comparing lengths first keeps a tag from matching part of an entry: "ab" against
        // "a|abc|ab" fails on lengths 1 and 3 and matches on the third.
        if (len == n && std::memcmp(p, tag, n) == 0)
            return true;
        p = bar ? bar + 1 : nullptr;
    }
    return false;
}

} // namespace

// A null, blank or "*" tag selects every visited node. Pieces are joined by one blank, and a
// selected element with empty content still adds its blank. No blank is put between text already
// in out and the first piece.
void TreeNode::accumulateTagContent(const char *tag, StringBuffer &out, const char *skipTags)
{
    StringBuffer want(tag ? tag : "");
    want.trimWhitespace();
    const bool all = want.isEmpty() || want.equals("*");
    bool first = true;
    walkBreadthFirst([&](TreeNode &node) {
        if (all || node.tagEquals(want.getString())) {
            if (!first)
                out.appendChar(' ');
            out.appendN(node.getContent(), node.getContentLength());
            first = false;
        }
        // This is decided after the append, so an element named in skipTags still gives its own
        // content when selected; only what lies below it is left out.
        return skipTags && inSkipList(node.getTag(), skipTags) ? WalkStep::SkipChildren : WalkStep::Descend;
    });
}

// Appends to db in walk order and stops at a failure it reports, leaving in db what was appended
// before. Elements without content are passed over.
bool TreeNode::collectBinaryContent(DataBuffer &db, ExtPtrArray *externals)
{
    bool ok = true;
    walkBreadthFirst([&](TreeNode &node) {
        const uint32_t len = node.getContentLength();
        if (len == 0)
            return WalkStep::Descend;
        if (len >= 8) {
            db.appendEncoded(node.getContent(), "base64");
        } else if (externals && node.hasAttrWithValue("src", "ext")) {
            // Content under 8 bytes on an element with src="ext" is an index into externals, not
            // base64: "12" fetches element 12. An index that yields no part is skipped without
            // making the result false.
            const auto *part = static_cast<const DataBuffer *>(externals->elementAt(node.getContentInt()));
            if (part && !db.appendDb(*part)) {
                ok = false;
                return WalkStep::Stop;
            }
        } else if (!db.appendEncoded(node.getContent(), "base64")) {
            ok = false;
            return WalkStep::Stop;
        }
        return WalkStep::Descend;
    });
    return ok;
}

// Recognises a signature by shape: the tag is "Signature", bare or after one prefix, and both
// required children are direct children with that same prefix. Prefixes are compared as text; no
// namespace is resolved.
bool TreeNode::isSignatureElement() const
{
    if (!isValid())
        return false;
    const char *tag = getTag();
    StringBuffer prefix;
    if (std::strcmp(tag, "Signature") != 0) {
        const char *colon = std::strchr(tag, ':');
        if (!colon || std::strcmp(colon + 1, "Signature") != 0)
            return false;
        // The colon is kept in the prefix: for "ds:Signature" it is at index 2, so 3 bytes are
        // copied and the children sought are "ds:SignedInfo" and "ds:SignatureValue".
        prefix.appendN(tag, uint32_t(colon + 1 - tag));
    }
    StringBuffer signedInfo(prefix), value(prefix);
    signedInfo.append("SignedInfo");
    value.append("SignatureValue");
    bool hasInfo = false, hasValue = false;
    for (int32_t i = 0; i < getNumChildren(); ++i) {
        const TreeNode *c = getChild(i);
        hasInfo = hasInfo || (c && c->tagEquals(signedInfo.getString()));
        hasValue = hasValue || (c && c->tagEquals(value.getString()));
    }
    return hasInfo && hasValue;
}

void TreeNode::findSignatures(ClsXml &owner, ExtPtrArrayRc &out, LogBase &log)
{
    LogContextExitor ctx(log, "findSignatures");
    walkBreadthFirst([&](TreeNode &node) {
        // A handle that out did not accept is released here, since nothing else would hold it. The
        // walk then goes on into the signature's own children, so nested signatures are found too.
        if (node.isSignatureElement())
            if (ClsXml *handle = owner.createHandleOn(&node); handle && !out.appendRef(handle))
                ClsBase::releaseIfValid(handle);
        return WalkStep::Descend;
    });
}
