// Client settings: the default header lines and the options log, which names
// the password only by its length.
#include <gtest/gtest.h>

#include "core/log/ZdLogger.h"
#include "http/cache/ClsCache.h"
#include "http/engine/HttpControl.h"
#include "text/ZdCharset.h"

// Compares the default header block byte for byte, so adding, dropping or reordering a default
// field, or changing a line ending, fails here.
TEST(HttpControl, DefaultsAndOptionsLog)
{
    HttpControl c;
    ASSERT_NE(c.Cache, nullptr);
    EXPECT_EQ(c.Cache->get_NumRoots(), 0);
    StringBuffer out;
    _zdCharset cs;
    LogNull quiet;
    c.DefaultHeaders.getMimeHeaderHttp(out, cs, false, false, false, false, false, false, quiet);
    EXPECT_STREQ(out.getString(),
                 "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                 "Connection: keep-alive\r\n"
                 "User-Agent: Mozilla/5.0 (Windows NT 6.3; WOW64; rv:49.0) Gecko/20100101 Firefox/49.0\r\n"
                 "Accept-Language: en-us,en;q=0.5\r\n");
    EXPECT_EQ(c.ReadTimeoutMs, 20000);
    EXPECT_EQ(c.cacheControl.DefaultFreshPeriod, 10080);

    // The é takes two bytes in UTF-8, so the second password is seven bytes but six characters;
    // the expected PasswordLen of 6 therefore counts characters, not bytes.
    for (const char *pw : {"", "s3cr\xC3\xA9t"}) {
        c.Password.setFromUtf8(pw);
        // A new log for each password, so that a line written for the first cannot satisfy the
        // check on the second.
        _zdLogger log;
        c.logHttpOptions(log);
        StringBuffer text;
        log.getText(text);
        EXPECT_TRUE(text.containsSubstring(*pw ? "PasswordLen: 6" : "PasswordLen: 0")) << text.getString();
        if (*pw) {
            EXPECT_FALSE(text.containsSubstring(pw));
        }
    }
}
