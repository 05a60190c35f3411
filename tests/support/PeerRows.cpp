/*
 * Keeps count of the rows one test reports as run or skipped; the destructor turns the two counts
 * into a verdict. The object therefore has to be created and destroyed inside the running test,
 * whose name it takes when it is made. Texts from peers pass through oneLine before they are
 * printed or recorded, so that a skip stays one record.
 */
#include "tests/support/PeerRows.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace zdtest {

namespace {

// Trailing breaks and spaces are cut first, so they do not survive as blanks; inner ones are
// replaced one for one: "a\r\nb\n" becomes "a", two spaces, "b".
std::string oneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    for (char &c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return text;
}

// One write of one line with O_APPEND: test processes that ctest runs side by
// side add to the same file without tearing each other's lines.
void appendLine(const char *path, const std::string &line)
{
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        ADD_FAILURE() << "ZD_PEER_SKIPS names a file that cannot be opened: " << path;
        return;
    }
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        ADD_FAILURE() << "could not record a skipped row in " << path;
    close(fd);
}

} // namespace

PeerRows::PeerRows()
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    m_test = info ? std::string(info->test_suite_name()) + "." + info->name() : "(no test)";
}

PeerRows::~PeerRows()
{
    // One row that ran is enough to pass, and a table that reported no rows at all passes too.
    if (m_ran == 0 && m_skipped > 0)
        ADD_FAILURE() << "no row of this table could be checked against a peer on this machine";
}

void PeerRows::ranAgainst(const std::string &row, const std::string &peer, const std::string &why)
{
    ++m_ran;
    std::cout << "[ PEER      ] " << m_test << " | " << oneLine(row) << " | against " << peer << ": " << oneLine(why)
              << "\n";
}

void PeerRows::skip(const std::string &row, const std::string &peerWords)
{
    ++m_skipped;
    const std::string line = m_test + " | " + oneLine(row) + " | " + oneLine(peerWords) + "\n";
    std::cout << "[ PEER SKIP ] " << line;
    if (const char *path = std::getenv("ZD_PEER_SKIPS"); path && *path)
        appendLine(path, line);
}

bool PeerRows::runs(const std::string &row, const PeerAbility &peer)
{
    if (peer.can)
        ran();
    else
        skip(row, peer.words);
    return peer.can;
}

} // namespace zdtest
