// Matching hosts and keys in a known-hosts store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "net/ssh/SshKnownHosts.h"

namespace {

// Decodes the base64 column of a store line into the raw key blob that lookup compares.
DataBuffer blobOf(const std::string &base64)
{
    DataBuffer d;
    d.appendEncoded(base64.c_str(), "base64");
    return d;
}

// Both keys are listed as ssh-ed25519, so putting one in place of the other tests a changed key
// and not a different type.
const std::string kKeyA = "AAAAC3NzaC1lZDI1NTE5AAAAIHx5fzSPI4SBbZrYnEgcg5W8tG1YHHaXmG5OTHxTxQ6k";
const std::string kKeyB = "AAAAC3NzaC1lZDI1NTE5AAAAIGvYq1mJ0Jbq0l2xMqNf3h1r3w2Jk6aR4mQnZ5k2cVbR";

} // namespace

TEST(SshKnownHosts, HostPatternsPortsAndKeys)
{
    const std::string text = "# a comment\n"
                             "example.com ssh-ed25519 " + kKeyA + " user@host\n"
                             "[example.com]:2222 ssh-ed25519 " + kKeyB + "\n"
                             "*.corp.example,!bad.corp.example ssh-ed25519 " + kKeyA + "\r\n"
                             "ex?mple.org ssh-ed25519 " + kKeyA + "\n"
                             "broken-line ssh-ed25519\n"
                             "also-broken ssh-ed25519 !!!!\n"
                             "@revoked * ssh-ed25519 " + kKeyB + "\n"
                             "@cert-authority *.example ssh-ed25519 " + kKeyA + "\n"
                             "revoked.example ssh-ed25519 " + kKeyB + "\n";
    SshKnownHosts store;
    LogNull log;
    store.loadText(text.data(), static_cast<uint32_t>(text.size()), log);
    // Ten lines leave six entries: the comment, the line without a key, the one with a key that is
    // not base64 and the certificate authority are dropped.
    EXPECT_EQ(store.size(), 6u);
    using M = SshKnownHosts::Match;
    // A plain name covers port 22 only, so port 2200 is Unknown, while 2222 has its own line with
    // another key and gives Changed. The "@revoked *" line covers every host and wins even where
    // the same key is listed normally, as for revoked.example. A "!" pattern overrules the
    // wildcard beside it, and "?" stands for exactly one character, so exaample.org does not
    // match.
    const struct {
        const char *host;
        uint32_t port;
        const std::string &key;
        M expected;
    } rows[] = {
        {"example.com", 22, kKeyA, M::Known},
        {"EXAMPLE.COM", 22, kKeyA, M::Known},
        {"example.com", 22, kKeyB, M::Revoked},
        {"example.com", 2222, kKeyA, M::Changed},
        {"example.com", 2200, kKeyA, M::Unknown},
        {"good.corp.example", 22, kKeyA, M::Known},
        {"bad.corp.example", 22, kKeyA, M::Unknown},
        {"example.org", 22, kKeyA, M::Known},
        {"exaample.org", 22, kKeyA, M::Unknown},
        {"revoked.example", 22, kKeyB, M::Revoked},
        {"other.example", 22, kKeyA, M::Unknown},
    };
    for (const auto &row : rows)
        EXPECT_EQ(store.lookup(row.host, row.port, blobOf(row.key)), row.expected) << row.host << ":" << row.port;
}

TEST(SshKnownHosts, EntryLinesNameThePortOnlyWhenNot22)
{
    const DataBuffer blob = blobOf(kKeyA);
    // The host is put in lower case, and port 22 leaves the name bare; any other port needs the
    // bracketed form that the store's own lines use.
    EXPECT_EQ(SshKnownHosts::entryLine("Host.Example", 22, blob, "ssh-ed25519"), "host.example ssh-ed25519 " + kKeyA);
    EXPECT_EQ(SshKnownHosts::entryLine("127.0.0.1", 2022, blob, "ssh-ed25519"),
              "[127.0.0.1]:2022 ssh-ed25519 " + kKeyA);
}

// A host's key types, revoked lines left out; a key of a type no line holds
// is told apart from a changed key of a known type.
TEST(SshKnownHosts, KeyTypesOfAHost)
{
    // "ssh-rsa" and "ecdsa-sha2-nistp256" blobs need only their name here.
    const std::string rsa = "AAAAB3NzaC1yc2EAAAADAQAB";
    const std::string ecdsa = "AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTY=";
    // The second ssh-ed25519 line repeats a type, and the ECDSA type appears only as revoked.
    const std::string text = "example.com ssh-ed25519 " + kKeyA + "\n"
                             "example.com ssh-rsa " + rsa + "\n"
                             "@revoked example.com ecdsa-sha2-nistp256 " + ecdsa + "\n"
                             "example.com ssh-ed25519 " + kKeyB + "\n"
                             "[example.com]:2222 ssh-ed25519 " + kKeyA + "\n";
    SshKnownHosts store;
    LogNull log;
    store.loadText(text.data(), static_cast<uint32_t>(text.size()), log);
    // Each type is given once, in the order of its first line: four lines for port 22 yield two
    // names.
    EXPECT_EQ(store.keyTypes("example.com", 22), (std::vector<std::string>{"ssh-ed25519", "ssh-rsa"}));
    EXPECT_EQ(store.keyTypes("example.com", 2222), (std::vector<std::string>{"ssh-ed25519"}));
    EXPECT_TRUE(store.keyTypes("other.example", 22).empty());
    using M = SshKnownHosts::Match;
    // Port 2222 holds only an ssh-ed25519 line. An RSA key there contradicts nothing on record and
    // gives OtherTypesOnly, although port 22 of the same host lists that very key.
    EXPECT_EQ(store.lookup("example.com", 2222, blobOf(rsa)), M::OtherTypesOnly);
    EXPECT_EQ(store.lookup("example.com", 2222, blobOf(kKeyB)), M::Changed);
    // Being left out of keyTypes does not hide a revoked line from lookup.
    EXPECT_EQ(store.lookup("example.com", 22, blobOf(ecdsa)), M::Revoked);
}
