// The chains of make_constraint_chains.sh and the verdict each must get:
// critical extensions and name constraints, with openssl verify's verdict
// beside ours. Every validator of the library runs the same table.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

namespace constraintchains {

struct Row {
    const char *leaf; // <leaf>.der, its CA in <leaf>.ca.der, under root.der
    bool ok;
    bool peerAgrees; // false where we fail closed on what OpenSSL processes
    bool undecodable = false; // refused because a name constraint or a name under one does not decode
    bool peerServes = true;   // false where the leaf's own names do not decode: openssl will not serve it
    bool peerLoads = true;    // false where openssl will not read the leaf's names at all (nor serve or sign with it)
};

// The error the path checks log for an undecodable row.
inline constexpr const char *kUndecodable =
    "A name constraint of the chain, or a name of a certificate under one, cannot be decoded.";

inline const std::vector<Row> &rows()
{
    static const std::vector<Row> r = {
        {"good", true, true},
        {"unknown_critical", false, true},
        {"unknown_noncritical", true, true},
        {"dns_outside", false, true},
        {"dns_within", true, true},
        {"dns_second_outside", false, true},
        {"dns_cn_outside", false, true},
        {"excl_hit", false, true},
        {"excl_miss", true, true},
        {"ip_within", true, true},
        {"ip_outside", false, true},
        {"mail_within", true, true},
        {"mail_outside", false, true},
        {"mail_subject_outside", false, true},
        {"dir_within", true, true},
        {"dir_outside", false, true},
        {"dns_case", true, true},
        {"dns_label_trick", false, true},
        {"dot_below", true, true},
        {"dot_apex", false, true},
        {"ip6_under_v4", false, true},
        {"both_excluded", false, true},
        {"both_permitted", true, true},
        // A URI subtree is a form not processed here: the chain fails closed.
        {"uri_any", false, false},
        // An excluded directoryName subtree, then subtrees and names of each
        // form that do not decode whole: a wrong tag, form, length or value type.
        {"dirx_hit", false, true},
        {"dirx_miss", true, true},
        {"names_wellformed", true, true},
        {"dirx_vtag", false, true, true},
        {"dirx_oid", false, true, true},
        {"dirp_vtag", false, true, true},
        {"dir_san_vtag", false, true, true, false},
        {"mailp_tag", false, true, true},
        {"mailx_len", false, true, true},
        {"mail_san_tag", false, true, true, false},
        {"dnsp_len", false, true, true},
        {"dnsx_tag", false, true, true},
        {"dns_san_tag", false, true, true, false},
        {"urip_tag", false, true, true},
        {"urix_len", false, true, true},
        {"uri_san_tag", false, true, true, false},
        {"ipp_len", false, true, true},
        {"ipx_len", false, true, true},
        {"ip_san_len", false, true, true},
        {"oid_san_pad", false, true, true, false},
        // Attribute values that are no strings (postalAddress and
        // registeredAddress SEQUENCEs, a commonName or emailAddress made
        // one): carried under any constraint, compared as encoded by a
        // directoryName one, refused where they stand for a name matched as
        // text (a leaf's only host name, an email) or do not decode whole.
        {"postal_dns", true, true},
        {"registered_dns", true, true},
        {"postal_dir", true, true},
        {"postal_dir_same", true, true},
        {"postal_dir_case", false, true},
        {"cn_seq_san", true, true},
        {"cn_seq", false, true, true},
        {"mail_seq", false, true, true},
        {"dirx_postal_trunc", false, false, true},
        {"dir_san_postal_trunc", false, false, true},
        {"dirx_postal_deep", false, false, true},
        {"dirx_postal_trail", false, true, true},
        // Values neither a string nor a SEQUENCE, or not DER at some depth,
        // do not decode under a constraint (OpenSSL loads no leaf of them but
        // the SEQUENCE, whose content it does not read); elements of other
        // types and classes, well-formed, pass inside a postalAddress.
        {"o_int_empty", false, true, true, false, false},
        {"o_null_full", false, true, true, false, false},
        {"o_oid_open", false, true, true, false, false},
        {"o_int", false, true, true, false, false},
        {"o_octets", false, true, true, false, false},
        {"o_seq_int_empty", false, false, true},
        {"postal_mixed_dns", true, true},
        // Names in BMPString, UniversalString, TeletexString (Latin-1) and
        // VisibleString, their subtrees in UTF8String or PrintableString or
        // the other way round: compared as Unicode (OpenSSL reads no
        // VisibleString). Then values that are no characters of their type,
        // in the leaf or in a subtree; OpenSSL reads an IA5String as Latin-1.
        {"dirx_bmp", false, true},
        {"dirx_univ", false, true},
        {"dirx_t61", false, true},
        {"dirx_visible", false, true, false, false, false},
        {"dirp_bmp", true, true},
        {"dirp_base_bmp", true, true},
        {"dirx_bmp_odd", false, true, true, false, false},
        {"dirx_bmp_lone", false, true, true, false, false},
        {"dirx_univ_big", false, true, true, false, false},
        {"dirx_ia5_high", false, false, true},
        {"dirx_overlong", false, true, true},
        // A leaf's only host name in a BMPString or UniversalString CN,
        // matched as its text; subject emailAddress values in other types
        // than IA5String, refused as OpenSSL refuses them.
        {"dnsx_cn_bmp", false, true},
        {"dnsx_cn_univ", false, true},
        // A CN with a NUL after its host name is matched without it; one
        // with a NUL inside is refused, as OpenSSL refuses both.
        {"dnsx_cn_nul", false, true},
        {"dnsx_cn_nul_inner", false, true, true},
        {"dnsp_cn_bmp", true, true},
        {"dnsp_cn_bmp_outside", false, true},
        {"mailx_email_utf8", false, true, true},
        {"mailx_email_bmp", false, true, true},
    };
    return r;
}

// The folder of the chains, made once per test program.
inline const std::string &dir()
{
    static const zdtest::TempDir folder;
    static const std::string d = [] {
        zdtest::mustRun("sh " + zdtest::shellQuote(std::string(ZD_SOURCE_DIR) +
                                                   "/tests/pki/x509/make_constraint_chains.sh") +
                        " " + zdtest::shellQuote(folder.path().string()));
        return folder.path().string();
    }();
    return d;
}

inline std::vector<unsigned char> der(const std::string &name)
{
    std::ifstream in(dir() + "/" + name + ".der", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// openssl verify -purpose sslserver with the root alone trusted; a leaf
// openssl cannot read is refused.
inline bool opensslVerifies(const Row &r)
{
    const std::string d = dir() + "/", leaf = d + r.leaf + ".pem";
    const zdtest::CommandResult res = zdtest::runCommand(
        "openssl verify -purpose sslserver -no-CApath -no-CAstore -CAfile " + zdtest::shellQuote(d + "root.pem") +
            " -untrusted " + zdtest::shellQuote(d + r.leaf + ".ca.pem") + " " + zdtest::shellQuote(leaf),
        {}, zdtest::Stderr::Merge);
    const std::string refusal = r.peerLoads ? ": verification failed" : "Could not read certificate file from " + leaf;
    EXPECT_TRUE(res.ok() || res.out.find(refusal) != std::string::npos) << res.out;
    return res.ok();
}

} // namespace constraintchains
