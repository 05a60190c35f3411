// Fixtures the scripts make only where openssl can (the legacy provider's
// ciphers, `pkcs12 -legacy`, DSA): what a file needs is asked of openssl
// itself before a row reads it, so the row is skipped on openssl's own answer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "tests/pki/PkiTestSupport.h"
#include "tests/support/PeerAbilities.h"

namespace pkitest {

struct OpensslNeed {
    const char *files;    // the start of the names of the files it makes
    const char *listing;  // as opensslAlgorithm takes them
    const char *name;
    zdtest::OpensslProviders providers;
};

// `pkcs12 -legacy` loads the legacy provider and seals certificates with RC2-40.
inline constexpr OpensslNeed pkcs12Legacy(const char *files)
{
    return {files, "-cipher-algorithms", "RC2-40-CBC", zdtest::OpensslProviders::Legacy};
}

inline constexpr OpensslNeed legacyCipher(const char *files, const char *cipher)
{
    return {files, "-cipher-algorithms", cipher, zdtest::OpensslProviders::Legacy};
}

inline constexpr OpensslNeed dsaKeys(const char *files)
{
    return {files, "-key-managers", "DSA", zdtest::OpensslProviders::Configured};
}

// Whether openssl can make the file of the folder (it can when no need names
// it). A file it can make that the script left out fails the test with the
// script's note (unmade.txt).
inline zdtest::PeerAbility opensslMakes(const std::string &dir, const std::string &file,
                                        std::initializer_list<OpensslNeed> needs)
{
    for (const OpensslNeed &n : needs) {
        if (file.compare(0, std::strlen(n.files), n.files) != 0)
            continue;
        const zdtest::PeerAbility a = zdtest::opensslAlgorithm(n.listing, n.name, n.providers);
        if (a.can && !std::filesystem::exists(dir + "/" + file)) {
            const Bytes note = readFile(dir + "/unmade.txt");
            ADD_FAILURE() << "openssl can make " << file << " but did not: " << std::string(note.begin(), note.end());
        }
        return a;
    }
    return {true, {}};
}

} // namespace pkitest
