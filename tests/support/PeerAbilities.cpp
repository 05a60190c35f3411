#include "tests/support/PeerAbilities.h"

#include <algorithm>
#include <cctype>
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

bool sameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// `openssl list` prints what the providers offer one algorithm a line: its
// names, braced and comma-separated when there are several (after "IDs: " for
// key managers), then " @ <provider>". The built-in names it may print first
// have no provider and do not count.
bool providesName(const std::string &listing, const std::string &name)
{
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(" @ ");
        if (at == std::string::npos)
            continue;
        std::string names = line.substr(0, at);
        std::replace_if(names.begin(), names.end(), [](char c) { return c == '{' || c == '}' || c == ','; }, '\n');
        std::istringstream each(names);
        for (std::string one; std::getline(each, one);) {
            one.erase(0, one.find_first_not_of(' '));
            one.erase(one.find_last_not_of(' ') + 1);
            if (sameName(one, name))
                return true;
        }
    }
    return false;
}

// An openssl command that cannot start says so on its first line, after its
// own name ("list: unable to load provider legacy").
std::string opensslFirstLine(const std::string &command, const std::string &out)
{
    std::string line = out.substr(0, out.find('\n'));
    if (line.compare(0, command.size() + 2, command + ": ") == 0)
        line.erase(0, command.size() + 2);
    return line.empty() ? "no answer" : line;
}

// Python's last line of an error is "<type>: <message>".
std::string lastLine(const std::string &out)
{
    const size_t end = out.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return "no answer";
    const size_t start = out.find_last_of('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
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

std::string opensslProviderArgs(OpensslProviders providers)
{
    return providers == OpensslProviders::Legacy ? " -provider legacy -provider default" : "";
}

PeerAbility opensslAlgorithm(const std::string &listing, const std::string &name, OpensslProviders providers,
                             const std::string &program)
{
    const std::string asks = "list " + listing + opensslProviderArgs(providers);
    const CommandResult r = runCommand(program + " " + asks, {}, Stderr::Merge);
    if (r.ok() && providesName(r.out, name))
        return {true, {}};
    return {false, "openssl " + asks + ": " + (r.ok() ? name + " is not listed" : opensslFirstLine("list", r.out))};
}

PeerAbility pythonAbility(const std::string &code, const std::string &program)
{
    const std::string python = program.empty() ? std::string(ZD_PYTHON) : program;
    const CommandResult r = runCommand(python + " -c " + shellQuote(code), {}, Stderr::Merge);
    if (r.ok())
        return {true, {}};
    return {false, "python3 -c \"" + code + "\": " + lastLine(r.out)};
}

} // namespace zdtest
