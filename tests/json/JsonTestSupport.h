// Shared helpers of the JSON tests: handles that release themselves, loading
// and emitting through the API, the object's last log, and the jq and python3
// peers.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/strings/XString.h"
#include "json/ClsJsonArray.h"
#include "json/ClsJsonObject.h"
#include "tests/core/PeerTool.h"

// One reference to an API object, released at the end of the scope.
template <typename Cls>
class Handle {
public:
    explicit Handle(Cls *p = Cls::createNewCls()) : m_p(p) {}
    ~Handle()
    {
        if (m_p)
            m_p->release();
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    Cls *operator->() const { return m_p; }
    Cls &operator*() const { return *m_p; }
    Cls *get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset(Cls *p = nullptr)
    {
        if (m_p)
            m_p->release();
        m_p = p;
    }

private:
    Cls *m_p;
};

using JsonObj = Handle<ClsJsonObject>;
using JsonArr = Handle<ClsJsonArray>;

inline bool load(ClsJsonObject &obj, const std::string &text)
{
    XString x;
    x.setFromUtf8N(text.data(), uint32_t(text.size()));
    return obj.Load(x);
}

inline std::string emit(ClsJsonObject &obj, bool compact = true, bool crlf = true)
{
    obj.put_EmitCompact(compact);
    obj.put_EmitCrLf(crlf);
    XString out;
    EXPECT_TRUE(obj.Emit(out));
    return std::string(out.getUtf8(), out.getSizeUtf8());
}

inline std::string emit(ClsJsonArray &arr)
{
    XString out;
    EXPECT_TRUE(arr.Emit(out));
    return out.getUtf8();
}

inline std::string roundTrip(const std::string &text, bool compact = true, bool crlf = true)
{
    JsonObj obj;
    EXPECT_TRUE(load(*obj, text));
    return emit(*obj, compact, crlf);
}

inline std::string lastLog(ClsBase &obj)
{
    XString text;
    obj.get_LastLogText(text);
    return text.getUtf8();
}

inline bool logHas(ClsBase &obj, const std::string &needle) { return lastLog(obj).find(needle) != std::string::npos; }

// A temporary file that removes itself.
class TempFile {
public:
    explicit TempFile(const std::string &content)
    {
        char name[] = "/tmp/zd_json_XXXXXX";
        int fd = mkstemp(name);
        m_path = name;
        if (fd >= 0)
            close(fd);
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

// Fails the test with a clear message when a peer program is missing.
inline void requirePeer(const char *program)
{
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "peer program not found: " << program;
}

// True when jq and Python's json module both accept the text.
inline bool peersAccept(const std::string &text)
{
    TempFile file(text);
    PeerResult jq = runPeer("jq -e . " + file.path() + " >/dev/null 2>&1; echo $?");
    PeerResult py = runPeer(std::string(ZD_PYTHON) +
                            " -c 'import json,sys; json.load(open(sys.argv[1],encoding=\"utf-8\"))' " + file.path() +
                            " 2>&1 && echo ok");
    EXPECT_EQ(jq.out, "0\n") << "jq rejects: " << text;
    EXPECT_EQ(py.out, "ok\n") << "python3 rejects: " << py.out << " on " << text;
    return jq.out == "0\n" && py.out == "ok\n";
}

// jq's sorted compact form of a JSON text.
inline std::string jqCanonical(const std::string &text, const std::string &filter = ".")
{
    TempFile file(text);
    return runPeer("jq -S -c '" + filter + "' " + file.path() + " 2>&1").out;
}
