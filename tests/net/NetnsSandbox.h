#pragma once
// Runs a piece of a test in a child process inside its own network and mount
// namespaces: only a loopback interface, its own /etc/hosts and resolv.conf,
// and the python DNS stub of tests/fixtures/net answering on 127.0.0.1:53.
// No lookup leaves the machine.
#include <functional>
#include <string>
#include <vector>

struct NetnsResult {
    bool ran = false;        // the sandbox came up and the body ran to its end
    std::string output;      // what the body returned
    std::string queries;     // the names the DNS stub was asked, one per line
    std::string error;       // why the sandbox did not come up
};

// dnsArgs are the stub's options (--answer NAME=IP, --nx NAME, --late NAME=IP@S, --never NAME).
NetnsResult runInNetns(const std::string &hosts, const std::vector<std::string> &dnsArgs,
                       const std::function<std::string()> &body);
