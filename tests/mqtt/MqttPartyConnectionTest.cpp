// The party's connection against a real mosquitto broker that the test starts on a loopback port: two
// members reach each other on the thread named "party"; a broker that is not there, goes away or comes
// back is retried and said so, and what was pressed meanwhile goes out when it is back; TLS verifies the
// broker's certificate; a user name and password are given and a wrong one is said so; payloads beyond the
// size cap are dropped unread, and what does not open without a word; the broker keeps those beyond the
// packet limit (a huge one never costs a member its memory); nothing of the party is kept on the broker; a
// member that stops says goodbye; stopping never waits for the network.
#include "platform/mqtt/MqttPartyConnection.h"

#include "tests/mqtt/HungLookup.h"
#include "tests/party/PartyTestData.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vek::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kMosquitto = "/usr/sbin/mosquitto";

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool accepting(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

int run(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A mosquitto of the test's own, in a folder of its own, on a free loopback port.
class Broker
{
public:
    explicit Broker(std::string extra = {})
        : m_folder(fs::temp_directory_path() /
                   ("vek-mqtt-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++))),
          m_port(freePort())
    {
        fs::create_directories(m_folder);
        std::ofstream(m_folder / "mosquitto.conf")
            << "user root\nlistener " << m_port << " 127.0.0.1\n"
            << (extra.find("password_file") == std::string::npos ? "allow_anonymous true\n" : "") << extra;
    }
    ~Broker()
    {
        stop();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    const fs::path& folder() const { return m_folder; }
    int port() const { return m_port; }

    void start()
    {
        const std::string conf = (m_folder / "mosquitto.conf").string();
        const char* argv[] = {kMosquitto, "-c", conf.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (m_folder / "log").c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_EQ(::posix_spawn(&m_pid, kMosquitto, &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 200 && !accepting(m_port); ++i)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(accepting(m_port)) << "mosquitto did not start";
    }
    // Killed, as a broker that goes away without a word.
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

    // A raw client of the broker: publishes one payload and leaves.
    void publish(const std::string& topic, const std::vector<std::uint8_t>& payload)
    {
        mosquitto_lib_init();
        mosquitto* client = mosquitto_new(nullptr, true, nullptr);
        ASSERT_EQ(mosquitto_connect(client, "127.0.0.1", m_port, 10), MOSQ_ERR_SUCCESS);
        int mid = 0;
        ASSERT_EQ(
            mosquitto_publish(client, &mid, topic.c_str(), int(payload.size()), payload.data(), 1, false),
            MOSQ_ERR_SUCCESS);
        for (int i = 0; i < 20; ++i)
            mosquitto_loop(client, 20, 1);
        mosquitto_disconnect(client);
        mosquitto_destroy(client);
    }

    // What a fresh MQTT 5 client is given of the topic's retained message: the message expiry interval the
    // broker sends with it (empty when it has none), or nothing within a few seconds.
    struct Retained
    {
        bool found = false;
        std::optional<std::uint32_t> expirySeconds;
    };
    Retained retained(const std::string& topic)
    {
        mosquitto_lib_init();
        Retained seen;
        mosquitto* client = mosquitto_new(nullptr, true, &seen);
        mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_message_v5_callback_set(client, [](mosquitto*, void* self, const mosquitto_message*,
                                                     const mosquitto_property* properties) {
            auto& seen = *static_cast<Retained*>(self);
            std::uint32_t expiry = 0;
            seen.found = true;
            if (mosquitto_property_read_int32(properties, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, &expiry, false))
                seen.expirySeconds = expiry;
        });
        if (mosquitto_connect_bind_v5(client, "127.0.0.1", m_port, 10, nullptr, nullptr) ==
                MOSQ_ERR_SUCCESS &&
            mosquitto_subscribe_v5(client, nullptr, topic.c_str(), 1, 0, nullptr) == MOSQ_ERR_SUCCESS) {
            for (int i = 0; i < 100 && !seen.found; ++i)
                mosquitto_loop(client, 50, 1);
        }
        mosquitto_disconnect(client);
        mosquitto_destroy(client);
        return seen;
    }

private:
    static inline int s_count = 0;
    fs::path m_folder;
    int m_port;
    pid_t m_pid = 0;
};

// What a connection told, kept for the test to wait on.
class Recorder : public PartyConnectionObserver
{
public:
    void partyStatus(const PartyStatus& status) override
    {
        std::lock_guard lock(m_mutex);
        m_statuses.push_back(status);
        m_changed.notify_all();
    }
    void partyDelivery(PartyDelivery delivery) override
    {
        std::lock_guard lock(m_mutex);
        for (PartyBoardReports& reports : delivery.reports)
            m_reports.push_back(std::move(reports));
        for (PartyEvent& event : delivery.events)
            m_events.push_back(std::move(event));
        m_changed.notify_all();
    }

    // Waits until the predicate holds over what was told; false after the timeout.
    bool waitFor(const std::function<bool()>& holds, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, holds);
    }
    bool waitForState(PartyStatus::State state, std::chrono::milliseconds timeout = 10s)
    {
        return waitFor([&] { return !m_statuses.empty() && m_statuses.back().state == state; }, timeout);
    }
    PartyStatus last()
    {
        std::lock_guard lock(m_mutex);
        return m_statuses.empty() ? PartyStatus{} : m_statuses.back();
    }
    std::vector<PartyBoardReports> reports()
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    std::vector<PartyEvent> events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    // Unguarded views for predicates, which run under the lock.
    const std::vector<PartyStatus>& statuses() const { return m_statuses; }
    const std::vector<PartyBoardReports>& reportsHeld() const { return m_reports; }
    const std::vector<PartyEvent>& eventsHeld() const { return m_events; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<PartyStatus> m_statuses;
    std::vector<PartyBoardReports> m_reports;
    std::vector<PartyEvent> m_events;
};

// One member: a channel of the test key on its own connection.
struct Member
{
    Member(const std::string& address, const std::string& nickname, MqttPartyOptions options = {})
    {
        options.address = *parseBrokerAddress(address);
        options.retryDelaysMs = {200, 400};
        auto made = std::make_unique<PartyChannel>(partyKey(), nickname);
        channel = made.get();
        hyulpoong = made->merge(PartyBoard::Hyulpoong);
        connection = std::make_unique<MqttPartyConnection>(options, std::move(made),
                                                           std::make_shared<PartyClock>(), recorder);
        connection->start();
    }
    void press(int key)
    {
        const std::int64_t now = *clock.nowMs();
        const PartySlotReport report{key, {true, now + 419'000, false, 0}, now};
        hyulpoong->applyLocal({&report, 1});
        connection->wake();
    }

    PartyClock clock;
    PartyChannel* channel = nullptr; // the thread's; for its id only
    std::shared_ptr<PartyMerge> hyulpoong;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::unique_ptr<MqttPartyConnection> connection;
};

std::string plain(const Broker& broker)
{
    return "mqtt://127.0.0.1:" + std::to_string(broker.port());
}

bool hasKey(const std::vector<PartyBoardReports>& reports, int key)
{
    for (const PartyBoardReports& r : reports) {
        for (const PartySlotReport& slot : r.slots) {
            if (slot.key == key)
                return true;
        }
    }
    return false;
}

// Names of this process's threads.
std::vector<std::string> threadNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

// The process's peak resident memory (VmHWM), in bytes.
std::int64_t peakMemoryBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

class MqttPartyConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::access(kMosquitto, X_OK) != 0)
            GTEST_SKIP() << "needs Debian's mosquitto (bash tools/setup.sh --test)";
    }
};

TEST_F(MqttPartyConnectionTest, TwoMembersReachEachOtherAndSayWhenTheyLeave)
{
    Broker broker;
    broker.start();
    Member a(plain(broker), "철수");
    Member b(plain(broker), "영희");
    ASSERT_TRUE(a.recorder->waitForState(PartyStatus::State::Connected));
    ASSERT_TRUE(b.recorder->waitFor([&] {
        const auto& s = b.recorder->statuses();
        return !s.empty() && s.back().members == std::vector<std::string>{"철수"};
    })) << partyStatusText(b.recorder->last());
    EXPECT_TRUE(a.recorder->last().unencrypted);
    const auto names = threadNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "party"), 2) << "one named thread per connection";

    a.press(3);
    ASSERT_TRUE(b.recorder->waitFor([&] { return hasKey(b.recorder->reportsHeld(), 3); }));
    EXPECT_FALSE(hasKey(a.recorder->reports(), 3)) << "our own message is not sent back";

    const auto stopping = std::chrono::steady_clock::now();
    a.connection.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1s);
    ASSERT_TRUE(b.recorder->waitFor([&] {
        const auto& events = b.recorder->eventsHeld();
        return !events.empty() && events.back().kind == PartyEvent::Kind::Left;
    }));
    EXPECT_EQ(b.recorder->events().back().nickname, "철수");
}

TEST_F(MqttPartyConnectionTest, ABrokerThatIsNotThereIsRetriedAndWhatWasPressedMeanwhileGoesOutWhenItIsBack)
{
    Broker broker;
    Member a(plain(broker), "철수");
    ASSERT_TRUE(a.recorder->waitFor([&] {
        const auto& s = a.recorder->statuses();
        return !s.empty() && s.back().state == PartyStatus::State::Retrying && s.back().attempts >= 2;
    }));
    EXPECT_EQ(a.recorder->last().problem, "연결 거부");
    EXPECT_EQ(partyStatusText(a.recorder->last()).find("파티: 127.0.0.1:"), 0u);
    a.press(5);

    broker.start();
    Member b(plain(broker), "영희");
    ASSERT_TRUE(a.recorder->waitForState(PartyStatus::State::Connected, 5s));
    ASSERT_TRUE(b.recorder->waitFor([&] { return hasKey(b.recorder->reportsHeld(), 5); }, 5s));

    // Gone without a word, and back on the same port: both find it again within seconds.
    broker.stop();
    ASSERT_TRUE(a.recorder->waitForState(PartyStatus::State::Retrying, 5s));
    a.press(7);
    broker.start();
    ASSERT_TRUE(b.recorder->waitFor([&] { return hasKey(b.recorder->reportsHeld(), 7); }, 5s));
}

TEST_F(MqttPartyConnectionTest, WhatIsTooLongOrDoesNotOpenIsDroppedWithoutAWord)
{
    Broker broker;
    broker.start();
    const std::string topic = partyKey().topicPrefix() + "/op";
    // An outsider's garbage of a sealed message's size, retained on a board's topic before anyone joins:
    // every member who joins gets it, and none may be told that someone has another passphrase (whoever
    // has one publishes on other topics).
    const fs::path garbage = broker.folder() / "garbage";
    std::vector<std::uint8_t> stranger(kPartySealedBytes, 0x42);
    stranger[0] = 1; // our format: it is opened, and does not open
    std::ofstream(garbage, std::ios::binary)
        .write(reinterpret_cast<const char*>(stranger.data()), std::streamsize(stranger.size()));
    ASSERT_EQ(run({"/usr/bin/mosquitto_pub", "-p", std::to_string(broker.port()), "-q", "1", "-r", "-t",
                   partyKey().topicPrefix() + "/state/1", "-f", garbage.string()}),
              0);

    Member a(plain(broker), "철수");
    Member b(plain(broker), "영희");
    ASSERT_TRUE(a.recorder->waitFor([&] {
        const auto& s = a.recorder->statuses();
        return !s.empty() && s.back().members == std::vector<std::string>{"영희"};
    }));
    std::vector<std::uint8_t> huge(kPartyMaxPayloadBytes + 1, 0x42);
    huge[0] = 1; // would be opened, were it read
    broker.publish(topic, huge);
    broker.publish(topic, stranger);
    PartyMessage hello; // sealed with another key
    const PartySigningKey outsider = PartySigningKey::generate();
    hello.sender = outsider.id();
    hello.counter = 1;
    hello.sentAtMs = *PartyClock().nowMs();
    broker.publish(topic, *sealPartyMessage(partyKey(0x77), outsider, hello));
    b.press(4); // after them: once it is here, they have been dealt with
    ASSERT_TRUE(a.recorder->waitFor([&] { return hasKey(a.recorder->reportsHeld(), 4); }));
    // Every line from the connection on says what a party with no garbage around says: connected, alone
    // or with 영희, and nothing else.
    PartyStatus alone;
    alone.state = PartyStatus::State::Connected;
    alone.broker = "127.0.0.1:" + std::to_string(broker.port());
    alone.unencrypted = true;
    PartyStatus together = alone;
    together.members = {"영희"};
    const auto statuses = a.recorder->statuses();
    auto connected = std::find_if(statuses.begin(), statuses.end(), [](const PartyStatus& s) {
        return s.state == PartyStatus::State::Connected;
    });
    for (; connected != statuses.end(); ++connected)
        EXPECT_TRUE(*connected == alone || *connected == together) << partyStatusText(*connected);
    EXPECT_EQ(a.recorder->reports().size(), 1u) << "only the member's press reached the boards";
}

TEST_F(MqttPartyConnectionTest, TheBrokerKeepsMessagesBeyondThePacketLimitFromAMemberAndTheRestFlow)
{
    Broker broker;
    broker.start();
    const std::string port = std::to_string(broker.port());
    const std::string prefix = partyKey().topicPrefix();
    // An outsider's huge message, retained on a board's topic before the member joins, and a few more sent
    // live while it is there (more than the broker lets wait for an acknowledgement at once).
    constexpr std::int64_t kHugeBytes = std::int64_t(48) << 20;
    const fs::path huge = broker.folder() / "huge";
    {
        std::ofstream out(huge, std::ios::binary);
        const std::string block(std::size_t(1) << 20, '\x01');
        for (std::int64_t written = 0; written < kHugeBytes; written += std::int64_t(block.size()))
            out << block;
    }
    ASSERT_EQ(run({"/usr/bin/mosquitto_pub", "-p", port, "-q", "1", "-r", "-t", prefix + "/state/2", "-f",
                   huge.string()}),
              0);
    const fs::path large = broker.folder() / "large";
    std::ofstream(large, std::ios::binary) << std::string(MqttPartyConnection::kMaxPacketBytes, '\x01');

    Member a(plain(broker), "철수");
    ASSERT_TRUE(a.recorder->waitForState(PartyStatus::State::Connected));
    a.press(3); // and the member who joins next gets it in A's answer
    std::this_thread::sleep_for(std::chrono::milliseconds(PartyChannel::kStateDelayMs + 500));

    const std::int64_t before = peakMemoryBytes();
    Member b(plain(broker), "영희");
    ASSERT_TRUE(b.recorder->waitFor([&] { return hasKey(b.recorder->reportsHeld(), 3); }))
        << "A's answer within the limit came";
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(run({"/usr/bin/mosquitto_pub", "-p", port, "-q", "1", "-t", prefix + "/op", "-f",
                       large.string()}),
                  0);
    a.press(5);
    ASSERT_TRUE(b.recorder->waitFor([&] { return hasKey(b.recorder->reportsHeld(), 5); }))
        << "a press after the oversized messages came";
    const std::int64_t grown = peakMemoryBytes() - before;
    EXPECT_LT(grown, kHugeBytes / 4) << "peak memory grew by " << grown / 1024 << " KiB";
}

// Whatever stayed on the broker could be played back to anyone later: every message goes live only.
TEST_F(MqttPartyConnectionTest, NothingOfThePartyIsKeptOnTheBroker)
{
    Broker broker;
    broker.start();
    Member a(plain(broker), "철수");
    Member b(plain(broker), "영희");
    ASSERT_TRUE(a.recorder->waitFor([&] {
        const auto& statuses = a.recorder->statuses();
        return !statuses.empty() && !statuses.back().members.empty();
    }));
    a.press(3);
    // The Operation, then the board's state a second later: both reached B.
    ASSERT_TRUE(b.recorder->waitFor([&] {
        const auto& held = b.recorder->reportsHeld();
        return std::count_if(held.begin(), held.end(), [](const PartyBoardReports& r) {
                   return std::any_of(r.slots.begin(), r.slots.end(),
                                      [](const auto& s) { return s.key == 3; });
               }) >= 2;
    }));
    EXPECT_FALSE(broker.retained(partyKey().topicPrefix() + "/#").found);
}

TEST_F(MqttPartyConnectionTest, AUserNameAndPasswordAreGivenAndAWrongOneIsSaidSo)
{
    Broker probe; // only for its folder
    const fs::path passwords = probe.folder() / "passwords";
    std::ofstream(passwords) << "";
    ASSERT_EQ(run({"/usr/bin/mosquitto_passwd", "-b", passwords.string(), "raid", "p@ss"}), 0);
    Broker broker("password_file " + passwords.string() + "\nallow_anonymous false\n");
    broker.start();
    const std::string host = "127.0.0.1:" + std::to_string(broker.port());

    Member wrong("mqtt://raid:nope@" + host, "철수");
    ASSERT_TRUE(wrong.recorder->waitForState(PartyStatus::State::Retrying));
    EXPECT_EQ(wrong.recorder->last().problem, "브로커가 사용자 이름이나 암호를 거절함");

    MqttPartyOptions options;
    options.password = "p@ss"; // kept apart from the address, as the program keeps it
    Member right("mqtt://raid@" + host, "영희", options);
    ASSERT_TRUE(right.recorder->waitForState(PartyStatus::State::Connected));
}

TEST_F(MqttPartyConnectionTest, TlsVerifiesTheBrokersCertificate)
{
    Broker broker;
    const fs::path d = broker.folder();
    const auto file = [&](const char* name) { return (d / name).string(); };
    ASSERT_EQ(run({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                   "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", file("ca.key"), "-out",
                   file("ca.crt"), "-days", "2", "-subj", "/CN=Vek Test CA"}),
              0);
    ASSERT_EQ(
        run({"/usr/bin/openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", file("server.key"), "-out", file("server.csr"), "-subj", "/CN=localhost"}),
        0);
    std::ofstream(d / "san.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
    ASSERT_EQ(run({"/usr/bin/openssl", "x509", "-req", "-in", file("server.csr"), "-CA", file("ca.crt"),
                   "-CAkey", file("ca.key"), "-CAcreateserial", "-out", file("server.crt"), "-days", "2",
                   "-extfile", file("san.ext")}),
              0);
    std::ofstream(d / "mosquitto.conf", std::ios::app)
        << "cafile " << file("ca.crt") << "\ncertfile " << file("server.crt") << "\nkeyfile "
        << file("server.key") << "\n";
    broker.start();
    const std::string address = "mqtts://localhost:" + std::to_string(broker.port());

    // The system's authorities do not know the test's: refused, and said so.
    Member stranger(address, "철수");
    ASSERT_TRUE(stranger.recorder->waitForState(PartyStatus::State::Retrying));
    EXPECT_EQ(stranger.recorder->last().problem, "TLS 연결 실패, 인증서를 확인하세요");

    MqttPartyOptions options;
    options.caFile = file("ca.crt");
    Member member(address, "영희", options);
    ASSERT_TRUE(member.recorder->waitForState(PartyStatus::State::Connected));
    EXPECT_FALSE(member.recorder->last().unencrypted);
}

TEST_F(MqttPartyConnectionTest, StoppingNeverWaitsForTheNetwork)
{
    // A listening socket that never answers: the connection is made by the kernel, the broker never speaks.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    MqttPartyOptions options;
    options.connectTimeoutMs = 500;
    Member a("mqtt://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "철수", options);
    ASSERT_TRUE(a.recorder->waitForState(PartyStatus::State::Retrying, 5s));
    EXPECT_EQ(a.recorder->last().problem, "응답 없음");

    const auto stopping = std::chrono::steady_clock::now();
    a.connection->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 50ms);
    EXPECT_TRUE(a.connection->waitStopped(2s));
    ::close(silent);
}

// With a name service that never answers, the status line says the name is being looked up (not a retry
// that never comes), and neither a stop nor the connection's end waits for the lookup: its thread ends by
// itself once the lookup returns.
TEST(MqttPartyConnectionLookupTest, AHungNameLookupIsSaidSoAndNeverWaitedFor)
{
    auto lookup = std::make_shared<HungLookup>();
    MqttPartyOptions options;
    options.connect = HungLookup::call(lookup);
    auto member = std::make_unique<Member>("mqtt://broker.invalid:1883", "철수", options);
    ASSERT_TRUE(member->recorder->waitForState(PartyStatus::State::LookingUp, 5s));
    EXPECT_EQ(partyStatusText(member->recorder->last()),
              "파티: broker.invalid:1883의 주소를 찾는 중... · 암호화 안 된 연결(mqtt://), 메시지는 봉인됨");
    ASSERT_TRUE(lookup->waitStarted(1, 5s));
    EXPECT_TRUE(member->connection->lookingUp());

    const auto closing = std::chrono::steady_clock::now();
    member->connection.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, MqttPartyConnection::kStopWait / 3);
    EXPECT_EQ(threadsNamed("party"), 1) << "left to end by itself";
    lookup->release();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (threadsNamed("party") != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(threadsNamed("party"), 0);
    EXPECT_EQ(lookup->started(), 1) << "a stopped connection tries no more";
}

} // namespace
} // namespace vek::test
