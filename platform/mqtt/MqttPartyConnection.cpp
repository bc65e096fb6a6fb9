#include "platform/mqtt/MqttPartyConnection.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace vek {

namespace {

// The longest the thread sleeps while connected: libmosquitto's keep-alive is looked after on waking.
constexpr std::int64_t kIdleWakeMs = 5000;
// How long a goodbye may take to go out before the connection is closed all the same.
constexpr std::int64_t kGoodbyeMs = 300;

// Whether connecting to the host needs its name looked up first: not for an address written as one.
bool needsLookup(const std::string& host)
{
    unsigned char address[16];
    return ::inet_pton(AF_INET, host.c_str(), address) != 1 &&
           ::inet_pton(AF_INET6, host.c_str(), address) != 1;
}

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// A few words of ours on why an attempt failed: the library's own text is English and may carry what the
// network said, so none of it is shown.
std::string problemFor(int rc, int error)
{
    switch (rc) {
    case MOSQ_ERR_EAI:
        return "주소를 찾을 수 없음";
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
        return "TLS 연결 실패, 인증서를 확인하세요";
    case MOSQ_ERR_CONN_LOST:
        return "연결이 끊김";
    case MOSQ_ERR_PROTOCOL:
    case MOSQ_ERR_MALFORMED_PACKET:
        return "브로커가 MQTT로 답하지 않음";
    case MOSQ_ERR_ERRNO:
        break;
    default:
        return "연결 실패";
    }
    switch (error) {
    case ECONNREFUSED:
        return "연결 거부";
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
        return "네트워크에 닿지 않음";
    case ETIMEDOUT:
        return "응답 없음";
    case ECONNRESET:
    case EPIPE:
        return "연결이 끊김";
    default:
        return "연결 실패";
    }
}

// Why the broker refused us: an MQTT 5 reason code, or a 3.1.1 return code when it speaks only that.
std::string refusalFor(int code, bool v5)
{
    if (!v5) {
        switch (code) {
        case 4:
        case 5:
            return "브로커가 사용자 이름이나 암호를 거절함";
        case 3:
            return "브로커를 쓸 수 없음";
        default:
            return "브로커가 거절함";
        }
    }
    switch (code) {
    // mosquitto answers a wrong password with "not authorized".
    case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
    case MQTT_RC_NOT_AUTHORIZED:
        return "브로커가 사용자 이름이나 암호를 거절함";
    case MQTT_RC_BANNED:
        return "브로커가 허락하지 않음";
    case MQTT_RC_SERVER_UNAVAILABLE:
    case MQTT_RC_SERVER_BUSY:
    case MQTT_RC_QUOTA_EXCEEDED:
        return "브로커가 바쁘거나 쓸 수 없음";
    default:
        return "브로커가 거절함";
    }
}

} // namespace

// What the thread and the owner share. The thread keeps it alive as long as it runs, so an owner gone
// before it leaves nothing dangling.
struct MqttPartyConnection::State
{
    State(MqttPartyOptions o, std::unique_ptr<PartyChannel> c, std::shared_ptr<PartyClock> k,
          std::shared_ptr<PartyConnectionObserver> b)
        : options(std::move(o)), channel(std::move(c)), clock(std::move(k)), observer(std::move(b)),
          wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
    }
    ~State()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void wake() const
    {
        if (wakeFd >= 0) {
            const std::uint64_t one = 1;
            if (::write(wakeFd, &one, sizeof one) < 0) {
                // Already woken: the counter is far from full.
            }
        }
    }
    bool stopRequested()
    {
        std::lock_guard lock(mutex);
        return stop;
    }
    // The observer, unless the owner stopped listening.
    std::shared_ptr<PartyConnectionObserver> listener()
    {
        std::lock_guard lock(mutex);
        return stop ? nullptr : observer;
    }

    // Set once, read by the thread only.
    const MqttPartyOptions options;
    const std::unique_ptr<PartyChannel> channel;
    const std::shared_ptr<PartyClock> clock;

    std::mutex mutex;
    std::condition_variable ended;
    std::shared_ptr<PartyConnectionObserver> observer; // under mutex
    bool stop = false;                                 // under mutex
    bool finished = false;                             // under mutex
    std::atomic<bool> lookingUp = false;
    const int wakeFd;
};

namespace {

// The thread's own work: one libmosquitto client per attempt, so a failed or hung attempt is simply
// dropped with it.
class Runner
{
public:
    explicit Runner(MqttPartyConnection::State& state) : m_state(state), m_options(state.options) {}

    void run();

private:
    std::int64_t now()
    {
        if (const auto ms = m_state.clock->nowMs())
            m_lastNow = *ms;
        return m_lastNow;
    }
    bool attempt();
    int connect();
    void dropClient();
    void failed(const std::string& problem);
    void lost(int rc);
    void service(short revents);
    void publishDue();
    void sayGoodbye();
    void report();
    void deliver(PartyDelivery delivery);
    int pollTimeoutMs();

    static void onConnect(mosquitto*, void* self, int rc, int flags, const mosquitto_property*);
    static void onDisconnect(mosquitto*, void* self, int rc, const mosquitto_property*);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message,
                          const mosquitto_property*);

    MqttPartyConnection::State& m_state;
    const MqttPartyOptions& m_options;
    mosquitto* m_client = nullptr;
    bool m_v5 = true;
    bool m_connected = false;
    std::int64_t m_attemptStartedAt = 0;
    std::int64_t m_nextAttemptAt = 0;
    int m_failures = 0;
    std::int64_t m_lastNow = 0;
    PartyStatus m_status;
    std::optional<PartyStatus> m_reported;
    std::optional<std::string> m_refusal; // the broker said no; the client goes after the library's call
    std::string m_topicPrefix;            // "<prefix>/", to take messages of our topics only
};

void Runner::run()
{
    pthread_setname_np(pthread_self(), "party");
    initLibrary();
    const std::string subscription = m_state.channel->subscription();
    m_topicPrefix = subscription.substr(0, subscription.size() - 1);
    m_status.broker = m_options.address.place();
    m_status.unencrypted = !m_options.address.tls;
    m_status.state = PartyStatus::State::Connecting;
    m_nextAttemptAt = now();
    while (!m_state.stopRequested()) {
        if (m_client == nullptr && now() >= m_nextAttemptAt && !attempt())
            continue;
        if (m_client != nullptr && !m_connected && now() - m_attemptStartedAt > m_options.connectTimeoutMs) {
            dropClient();
            failed("응답 없음");
            continue;
        }
        report();
        pollfd fds[2] = {{m_state.wakeFd, POLLIN, 0}, {-1, 0, 0}};
        const int socket = m_client != nullptr ? mosquitto_socket(m_client) : -1;
        if (socket >= 0) {
            fds[1].fd = socket;
            fds[1].events = short(POLLIN | (mosquitto_want_write(m_client) ? POLLOUT : 0));
        }
        const int ready = ::poll(fds, socket >= 0 ? 2 : 1, pollTimeoutMs());
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            if (::read(m_state.wakeFd, &count, sizeof count) < 0) {
                // Nothing to read: woken by someone else's read. Nothing lost.
            }
        }
        if (socket >= 0)
            service(fds[1].revents);
        publishDue();
    }
    sayGoodbye();
}

bool Runner::attempt()
{
    m_client = mosquitto_new(nullptr, /*clean session*/ true, this);
    if (m_client == nullptr) {
        failed("메모리 부족");
        return false;
    }
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, m_v5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    mosquitto_int_option(m_client, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_v5_callback_set(m_client, &Runner::onConnect);
    mosquitto_disconnect_v5_callback_set(m_client, &Runner::onDisconnect);
    mosquitto_message_v5_callback_set(m_client, &Runner::onMessage);
    const BrokerAddress& address = m_options.address;
    if (!address.user.empty()) {
        const std::string& password = address.password ? *address.password : m_options.password;
        mosquitto_username_pw_set(m_client, address.user.c_str(),
                                  password.empty() ? nullptr : password.c_str());
    }
    if (address.tls) {
        const char* file = m_options.caFile.empty() ? nullptr : m_options.caFile.c_str();
        const char* path = file != nullptr || m_options.caPath.empty() ? nullptr : m_options.caPath.c_str();
        // Peer verification on, the certificate's name checked against the host (not insecure).
        if (mosquitto_tls_set(m_client, file, path, nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS ||
            mosquitto_tls_opts_set(m_client, 1, nullptr, nullptr) != MOSQ_ERR_SUCCESS ||
            mosquitto_tls_insecure_set(m_client, false) != MOSQ_ERR_SUCCESS) {
            dropClient();
            failed("TLS를 설정할 수 없음");
            return false;
        }
    }
    const PartyPublication will = m_state.channel->lastWill(now());
    mosquitto_will_set_v5(m_client, will.topic.c_str(), int(will.payload.size()), will.payload.data(), 1,
                          false, nullptr);
    if (needsLookup(address.host)) {
        m_status.state = PartyStatus::State::LookingUp;
        report();
        m_state.lookingUp = true;
    }
    errno = 0;
    const int rc = connect();
    m_state.lookingUp = false;
    // The answer's wait starts once the name is known.
    m_attemptStartedAt = now();
    if (rc != MOSQ_ERR_SUCCESS) {
        const int error = errno;
        dropClient();
        failed(problemFor(rc, error));
        return false;
    }
    m_status.state = PartyStatus::State::Connecting;
    return true;
}

int Runner::connect()
{
    const BrokerAddress& address = m_options.address;
    if (m_options.connect)
        return m_options.connect(m_client, address.host.c_str(), address.port, m_options.keepaliveSeconds);
    if (!m_v5)
        return mosquitto_connect_async(m_client, address.host.c_str(), address.port,
                                       m_options.keepaliveSeconds);
    // The properties of CONNECT go only through the library's blocking connect, whose TCP connection is
    // made before it returns (the socket is non-blocking afterwards, a TLS handshake goes on in the loop).
    mosquitto_property* properties = nullptr;
    int rc = mosquitto_property_add_int32(&properties, MQTT_PROP_MAXIMUM_PACKET_SIZE,
                                          MqttPartyConnection::kMaxPacketBytes);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_connect_bind_v5(m_client, address.host.c_str(), address.port,
                                       m_options.keepaliveSeconds, nullptr, properties);
    mosquitto_property_free_all(&properties);
    return rc;
}

void Runner::dropClient()
{
    if (m_client != nullptr)
        mosquitto_destroy(m_client);
    m_client = nullptr;
    if (m_connected)
        m_state.channel->disconnected();
    m_connected = false;
}

void Runner::failed(const std::string& problem)
{
    const auto& delays = m_options.retryDelaysMs;
    const int delay =
        delays.empty() ? 3000 : delays[std::min<std::size_t>(std::size_t(m_failures), delays.size() - 1)];
    ++m_failures;
    m_nextAttemptAt = now() + delay;
    m_status.state = PartyStatus::State::Retrying;
    m_status.problem = problem;
    m_status.retryInSeconds = (delay + 999) / 1000;
    m_status.attempts = m_failures;
    m_status.members.clear();
    m_status.clocks.clear();
}

void Runner::lost(int rc)
{
    const int error = errno;
    dropClient();
    failed(problemFor(rc, error));
}

void Runner::service(short revents)
{
    // A TLS handshake goes on in the library's read whichever way the socket is ready, so a read comes
    // first on any readiness; a read with nothing to read does nothing.
    int rc = MOSQ_ERR_SUCCESS;
    if (revents & (POLLIN | POLLOUT | POLLERR | POLLHUP))
        rc = mosquitto_loop_read(m_client, 1);
    if (rc == MOSQ_ERR_SUCCESS && m_client != nullptr && mosquitto_socket(m_client) >= 0 &&
        mosquitto_want_write(m_client))
        rc = mosquitto_loop_write(m_client, 1);
    if (rc == MOSQ_ERR_SUCCESS && m_client != nullptr && mosquitto_socket(m_client) >= 0)
        rc = mosquitto_loop_misc(m_client);
    if (m_refusal) {
        // The client is dropped here, never inside the library's callbacks.
        const std::string refusal = std::move(*m_refusal);
        m_refusal.reset();
        dropClient();
        failed(refusal);
        return;
    }
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(m_client) < 0)
        lost(rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : rc);
}

void Runner::publishDue()
{
    PartyChannel::Tick tick = m_state.channel->tick(now());
    for (const PartyPublication& publication : tick.publications) {
        const int rc = m_client == nullptr
                           ? MOSQ_ERR_NO_CONN
                           : mosquitto_publish_v5(m_client, nullptr, publication.topic.c_str(),
                                                  int(publication.payload.size()), publication.payload.data(),
                                                  1, false, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            m_state.channel->notPublished(publication, now());
    }
    if (m_client != nullptr && !tick.publications.empty() && mosquitto_want_write(m_client)) {
        // Out at once rather than at the next wake.
        if (const int rc = mosquitto_loop_write(m_client, 1); rc != MOSQ_ERR_SUCCESS)
            lost(rc);
    }
}

void Runner::deliver(PartyDelivery delivery)
{
    if (const auto observer = m_state.listener())
        observer->partyDelivery(std::move(delivery));
}

void Runner::report()
{
    if (m_connected) {
        m_status.members.clear();
        m_status.clocks.clear();
        for (const PartyMember& member : m_state.channel->inbox().members()) {
            m_status.members.push_back(member.nickname);
            if (const auto clock = partyClockOff(member.nickname, member.clockOffsetMs.value_or(0)))
                m_status.clocks.push_back(*clock);
        }
    }
    if (m_reported == m_status)
        return;
    m_reported = m_status;
    if (const auto observer = m_state.listener())
        observer->partyStatus(m_status);
}

int Runner::pollTimeoutMs()
{
    const std::int64_t at = now();
    std::int64_t until = at + (m_client != nullptr ? kIdleWakeMs : 60'000);
    if (m_client == nullptr)
        until = std::min(until, m_nextAttemptAt);
    else if (!m_connected)
        until = std::min(until, m_attemptStartedAt + m_options.connectTimeoutMs + 1);
    if (const auto next = m_state.channel->nextWakeAtMs(at))
        until = std::min(until, *next);
    return int(std::clamp<std::int64_t>(until - at, 0, 60'000));
}

void Runner::sayGoodbye()
{
    if (m_client != nullptr && m_connected) {
        const PartyPublication leave = m_state.channel->leave(now());
        mosquitto_publish_v5(m_client, nullptr, leave.topic.c_str(), int(leave.payload.size()),
                             leave.payload.data(), 1, false, nullptr);
        mosquitto_disconnect_v5(m_client, MQTT_RC_NORMAL_DISCONNECTION, nullptr);
        const std::int64_t until = now() + kGoodbyeMs;
        while (m_client != nullptr && mosquitto_socket(m_client) >= 0 && mosquitto_want_write(m_client) &&
               now() < until) {
            pollfd fd{mosquitto_socket(m_client), POLLOUT, 0};
            if (::poll(&fd, 1, 50) > 0 && mosquitto_loop_write(m_client, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
    }
    if (m_client != nullptr)
        mosquitto_destroy(m_client);
    m_client = nullptr;
}

void Runner::onConnect(mosquitto* client, void* self, int rc, int /*flags*/, const mosquitto_property*)
{
    auto& runner = *static_cast<Runner*>(self);
    if (rc != 0) {
        const bool v5 = runner.m_v5;
        // A broker that speaks only MQTT 3.1.1 is spoken to in it from the next attempt on.
        if ((v5 && rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION) || (!v5 && rc == 1))
            runner.m_v5 = !v5;
        runner.m_refusal = refusalFor(rc, v5);
        return;
    }
    // The subscription is asked for before anything is published, so the answers to our hello find it.
    // At QoS 0: a message the broker drops for the packet limit would otherwise hold one of the few places
    // for messages awaiting our acknowledgement for good, and twenty of them would stop the party's; with
    // a clean session nothing unacknowledged is sent again after a reconnection anyway.
    mosquitto_subscribe_v5(client, nullptr, runner.m_state.channel->subscription().c_str(), 0,
                           runner.m_v5 ? MQTT_SUB_OPT_NO_LOCAL : 0, nullptr);
    runner.m_connected = true;
    runner.m_failures = 0;
    runner.m_status.state = PartyStatus::State::Connected;
    runner.m_status.problem.clear();
    runner.m_status.attempts = 0;
    runner.m_status.retryInSeconds = 0;
    runner.m_state.channel->connected(runner.now());
}

void Runner::onDisconnect(mosquitto*, void* self, int rc, const mosquitto_property*)
{
    // Told from inside the library's own calls; the client is dropped once they return (service()).
    auto& runner = *static_cast<Runner*>(self);
    if (runner.m_connected)
        runner.m_state.channel->disconnected();
    runner.m_connected = false;
    (void)rc;
}

void Runner::onMessage(mosquitto*, void* self, const mosquitto_message* message, const mosquitto_property*)
{
    auto& runner = *static_cast<Runner*>(self);
    if (message == nullptr || message->payloadlen <= 0 ||
        std::size_t(message->payloadlen) > kPartyMaxPayloadBytes || message->topic == nullptr ||
        std::strncmp(message->topic, runner.m_topicPrefix.c_str(), runner.m_topicPrefix.size()) != 0)
        return;
    PartyDelivery delivery = runner.m_state.channel->receive(
        {static_cast<const std::uint8_t*>(message->payload), std::size_t(message->payloadlen)},
        message->retain, runner.now());
    if (!delivery.reports.empty() || !delivery.events.empty())
        runner.deliver(std::move(delivery));
}

} // namespace

MqttPartyConnection::MqttPartyConnection(MqttPartyOptions options, std::unique_ptr<PartyChannel> channel,
                                         std::shared_ptr<PartyClock> clock,
                                         std::shared_ptr<PartyConnectionObserver> observer)
    : m_state(std::make_shared<State>(std::move(options), std::move(channel), std::move(clock),
                                      std::move(observer)))
{
}

MqttPartyConnection::~MqttPartyConnection()
{
    stop();
    if (m_started && !lookingUp())
        waitStopped(kStopWait);
}

void MqttPartyConnection::start()
{
    if (m_started)
        return;
    m_started = true;
    std::thread([state = m_state] {
        Runner(*state).run();
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->ended.notify_all();
    }).detach();
}

void MqttPartyConnection::wake()
{
    m_state->wake();
}

void MqttPartyConnection::stop()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
        m_state->observer.reset();
    }
    m_state->wake();
}

bool MqttPartyConnection::lookingUp() const
{
    return m_state->lookingUp;
}

bool MqttPartyConnection::waitStopped(std::chrono::milliseconds timeout)
{
    if (!m_started)
        return true;
    std::unique_lock lock(m_state->mutex);
    return m_state->ended.wait_for(lock, timeout, [&] { return m_state->finished; });
}

} // namespace vek
