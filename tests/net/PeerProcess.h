#pragma once
// A peer program for the socket tests: started with a time bound, its port
// read from a "PORT <n>" line or chosen by the test, stopped by its PID.
#include <string>
#include <vector>

class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess() { stop(); }
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // Runs argv (argv[0] looked up in PATH); false when it cannot start.
    bool start(const std::vector<std::string> &argv);
    // Reads the "PORT <n>" (or s_server's "ACCEPT <host>:<n>") line the program prints; 0 after 10 s without one.
    int readPort();
    // The next line the program prints (an empty line reads as " "); empty after 10 s or at its end.
    std::string readLine();
    // Waits until 127.0.0.1:port (or [::1]) accepts connections, at most 10 s.
    static bool waitListening(int port, bool ipv6 = false);
    // Everything the program wrote to stderr so far (after stop: all of it).
    std::string stderrText();
    void stop();
    int pid() const { return m_pid; }

    // A port that nothing listens on at the moment.
    static int freePort();
    static std::string fixture(const std::string &name);
    // The peer program's path, or empty (the test then fails with a message).
    static std::string findProgram(const std::string &name);

private:
    int m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_errText;
};

// The python TCP peer of tests/fixtures/net in the given mode.
std::vector<std::string> tcpPeer(const std::string &mode, const std::vector<std::string> &extra = {});
