#include "tests/support/PeerAbilities.h"

#include <sstream>
#include <vector>

#include "tests/support/Command.h"

namespace zdtest {

namespace {

// OpenSSL's error lines read "<thread>:error:<code>:<library>:<function>:<reason>:<file>:<line>:";
// the reason is the peer's words, the rest its address.
std::string opensslReason(const std::string &out)
{
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(":error:") == std::string::npos)
            continue;
        std::istringstream parts(line);
        std::vector<std::string> fields;
        for (std::string field; std::getline(parts, field, ':');)
            fields.push_back(field);
        return fields.size() > 5 ? fields[5] : line;
    }
    return out.empty() ? "no answer" : out;
}

// `openssl ciphers` prints the suites as one colon-separated line; TLS 1.3
// ones (named TLS_...) come with any cipher string and do not count.
bool listsTls12Suite(const std::string &out)
{
    std::istringstream names(out.substr(0, out.find('\n')));
    for (std::string name; std::getline(names, name, ':');)
        if (!name.empty() && name.compare(0, 4, "TLS_") != 0)
            return true;
    return false;
}

// `gnutls-cli --list` prints one suite a line, its name first; an empty suite
// stands for any.
bool listsSuite(const std::string &listing, const std::string &suite)
{
    const std::string word = suite.empty() ? "TLS_" : suite;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, word.size(), word) == 0 &&
            (suite.empty() || line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t'))
            return true;
    return false;
}

// gnutls-cli heads its listing "Cipher suites for <priority>" (on standard
// output, so before or after its error): the error, such as "Syntax error at:
// +DHE-RSA", is the peer's words.
std::string gnutlsReason(const std::string &out)
{
    std::istringstream lines(out);
    std::string words;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.compare(0, 18, "Cipher suites for ") != 0)
            words += (words.empty() ? "" : "\n") + line;
    return words.empty() ? "no answer" : words;
}

} // namespace

PeerAbility opensslCipherSuite(const std::string &cipher, const std::string &version, const std::string &program)
{
    const std::string command = program + " ciphers -s " + version + " " + shellQuote(cipher);
    const CommandResult r = runCommand(command, {}, Stderr::Merge);
    if (r.ok() && listsTls12Suite(r.out))
        return {true, {}};
    return {false, "openssl ciphers -s " + version + " " + cipher + ": " + opensslReason(r.out)};
}

PeerAbility gnutlsCipherSuite(const std::string &priority, const std::string &suite, const std::string &program)
{
    const std::string command = program + " --list --priority " + shellQuote(priority);
    const CommandResult r = runCommand(command, {}, Stderr::Merge);
    if (r.ok() && listsSuite(r.out, suite))
        return {true, {}};
    const std::string lacks = suite.empty() ? "no suite is listed" : suite + " is not listed";
    return {false, "gnutls-cli --list --priority " + priority + ": " + (r.ok() ? lacks : gnutlsReason(r.out))};
}

PeerAbility opensshAlgorithm(const std::string &option, const std::string &name, const std::string &program)
{
    const CommandResult r = runCommand(program + " -Q " + shellQuote(option), {}, Stderr::Merge);
    std::istringstream lines(r.out);
    for (std::string line; r.ok() && std::getline(lines, line);)
        if (line == name)
            return {true, {}};
    return {false, "ssh -Q " + option + ": " + (r.ok() ? name + " is not listed" : r.out)};
}

} // namespace zdtest
