// The air between software modems that have no sound card: each modem
// writes its transmit audio into a named pipe and hears from a UDP port.
// This program reads every pipe, paces the samples at the sample rate and
// gives each modem the sum of what the others send, with silence where
// nobody transmits (a receiving modem needs a continuous stream).
// SIGUSR1 cuts the air (everyone hears silence, what is sent is lost),
// SIGUSR2 brings it back; SIGHUP prints a line "sent N N ..." with the
// samples each modem has transmitted so far; SIGTERM ends the program.
//
// Usage: radio_air RATE PIPE PORT PIPE PORT [PIPE PORT ...]
//   the sample rate, and the transmit pipe and the receive UDP port (on
//   127.0.0.1) of each modem
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int tickMs = 10;
constexpr int maxRate = 192000;
std::size_t samplesPerTick = 0;
// A minute of audio at most waits for its turn; beyond that a pipe is
// read and dropped, so a modem that writes faster than real time cannot
// make this program grow without bound.
std::size_t maxQueuedSamples = 0;

volatile std::sig_atomic_t cut = 0;
volatile std::sig_atomic_t ending = 0;
volatile std::sig_atomic_t reportAsked = 0;

void onCut(int) { cut = 1; }
void onRestore(int) { cut = 0; }
void onEnd(int) { ending = 1; }
void onReport(int) { reportAsked = 1; }

struct Modem {
    int pipe = -1;
    sockaddr_in input{};
    std::deque<int16_t> queued;  // transmit samples not yet on the air
    std::string partial;         // an odd byte left over from the last read
    unsigned long long transmitted = 0;  // samples read from the pipe
};

void readPipe(Modem& modem)
{
    char bytes[65536];
    for (;;) {
        const ssize_t n = read(modem.pipe, bytes, sizeof bytes);
        if (n <= 0) return;  // empty, or no writer yet
        modem.partial.append(bytes, static_cast<std::size_t>(n));
        std::size_t at = 0;
        for (; at + 1 < modem.partial.size(); at += 2) {
            const auto low = static_cast<uint8_t>(modem.partial[at]);
            const auto high = static_cast<uint8_t>(modem.partial[at + 1]);
            ++modem.transmitted;
            if (modem.queued.size() < maxQueuedSamples)
                modem.queued.push_back(static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8))));
        }
        modem.partial.erase(0, at);
    }
}

std::vector<int16_t> takeTick(Modem& modem)
{
    std::vector<int16_t> tick(samplesPerTick, 0);
    for (std::size_t i = 0; i < samplesPerTick && !modem.queued.empty(); ++i) {
        tick[i] = modem.queued.front();
        modem.queued.pop_front();
    }
    return tick;
}

void sendHeard(int socketFd, const std::vector<Modem>& modems, const std::vector<std::vector<int16_t>>& sent)
{
    for (std::size_t to = 0; to < modems.size(); ++to) {
        std::vector<uint8_t> datagram(samplesPerTick * 2);
        for (std::size_t i = 0; i < samplesPerTick; ++i) {
            int sum = 0;
            if (cut == 0)
                for (std::size_t from = 0; from < modems.size(); ++from)
                    if (from != to) sum += sent[from][i];
            sum = sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum;
            const auto sample = static_cast<uint16_t>(static_cast<int16_t>(sum));
            datagram[2 * i] = static_cast<uint8_t>(sample & 0xFF);
            datagram[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
        }
        (void)sendto(socketFd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&modems[to].input),
                     sizeof modems[to].input);
    }
}

void advance(timespec& at)
{
    at.tv_nsec += tickMs * 1000000L;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_nsec -= 1000000000L;
        ++at.tv_sec;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int rate = argc > 1 ? std::atoi(argv[1]) : 0;
    if (argc < 6 || argc % 2 != 0 || rate < 1000 || rate > maxRate) {
        std::fprintf(stderr, "usage: %s RATE PIPE PORT PIPE PORT [PIPE PORT ...]\n", argv[0]);
        return 2;
    }
    samplesPerTick = static_cast<std::size_t>(rate) * tickMs / 1000;
    maxQueuedSamples = static_cast<std::size_t>(rate) * 60;
    std::vector<Modem> modems;
    for (int i = 2; i + 1 < argc; i += 2) {
        Modem modem;
        modem.pipe = open(argv[i], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (modem.pipe < 0) {
            std::perror(argv[i]);
            return 1;
        }
        modem.input.sin_family = AF_INET;
        modem.input.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        modem.input.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[i + 1])));
        modems.push_back(std::move(modem));
    }
    std::signal(SIGUSR1, onCut);
    std::signal(SIGUSR2, onRestore);
    std::signal(SIGTERM, onEnd);
    std::signal(SIGINT, onEnd);
    std::signal(SIGHUP, onReport);
    const int socketFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) {
        std::perror("socket");
        return 1;
    }
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (ending == 0) {
        std::vector<std::vector<int16_t>> sent;
        for (Modem& modem : modems) {
            readPipe(modem);
            sent.push_back(takeTick(modem));
        }
        sendHeard(socketFd, modems, sent);
        if (reportAsked != 0) {
            reportAsked = 0;
            std::printf("sent");
            for (const Modem& modem : modems) std::printf(" %llu", modem.transmitted);
            std::printf("\n");
            std::fflush(stdout);
        }
        advance(next);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR && ending == 0) {
        }
    }
    return 0;
}
