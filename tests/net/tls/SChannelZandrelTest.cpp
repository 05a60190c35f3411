// The channel's server-certificate requirement as it is stored for the check after a connect.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/StringBuffer.h"
#include "net/tls/SChannelZandrel.h"

namespace {

// getString() may give null, from which a std::string must not be built; null reads as "".
std::string text(const StringBuffer &sb) { return sb.getString() ? sb.getString() : ""; }

TEST(SChannelZandrel, ServerCertRequirementIsKeptLowerCasedAndClearedByEitherNull)
{
    SChannelZandrel ch;
    StringBuffer name, value;
    ch.setServerCertRequirement("  SubjectCN \t", "Example Host");
    ch.getServerCertRequirement(name, value);
    // The name loses its outer blanks and its capitals, while the value keeps its case and inner
    // space.
    EXPECT_EQ(text(name), "subjectcn");
    EXPECT_EQ(text(value), "Example Host");

    for (const bool nameIsNull : {true, false}) {
        SCOPED_TRACE(nameIsNull ? "null name" : "null value");
        // A full requirement is stored first, so the empty results below can come only from the
        // call with the null.
        ch.setServerCertRequirement("SAN", "a.example");
        ch.setServerCertRequirement(nameIsNull ? nullptr : "SAN", nameIsNull ? "a.example" : nullptr);
        ch.getServerCertRequirement(name, value);
        EXPECT_EQ(text(name), "");
        EXPECT_EQ(text(value), "");
    }
}

} // namespace
