// The options of the send command, and the password it may need: read
// from the command line, a file or the environment, never shown.
#pragma once

#include <optional>
#include <span>
#include <string>

inline constexpr int defaultTimeoutSeconds = 120;

struct SendOptions {
    std::string file;
    bool haveBbs = false;
    std::string host;
    std::string port = "23";
    bool haveVia = false;
    std::string via;
    std::string call;
    std::string passwordFile;
    int timeoutSeconds = defaultTimeoutSeconds;
    bool verbose = false;
    bool dryRun = false;
};

struct ParsedSendOptions {
    SendOptions options;
    std::string error;   // printable; empty when the command line is right
};

// The words after "send". A password on the command line is refused.
[[nodiscard]] ParsedSendOptions parseSendOptions(std::span<const char* const> args);

// The password from --password-file, or else the environment variable
// TARVO_BBS_PASSWORD; none when neither gives one. The result is an error
// text, or empty.
[[nodiscard]] std::string readPassword(const SendOptions& options, std::optional<std::string>& password);
