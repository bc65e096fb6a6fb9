#pragma once

#include "core/party/BrokerAddress.h"
#include "core/party/PartyChannel.h"
#include "core/party/PartyClock.h"
#include "core/party/PartyStatus.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct mosquitto;

namespace vek {

// Where the connection's news goes. Called on the party thread; an implementation hands it on to where it
// is used (the UI thread) and returns at once.
class PartyConnectionObserver
{
public:
    virtual ~PartyConnectionObserver() = default;
    // Told whenever the status line would say something else.
    virtual void partyStatus(const PartyStatus& status) = 0;
    // Reports for the boards' links and members who came or went.
    virtual void partyDelivery(PartyDelivery delivery) = 0;
};

// Starts an attempt, as mosquitto_connect_async does: (client, host, port, keep-alive seconds).
using MqttConnectCall = std::function<int(mosquitto*, const char*, int, int)>;

struct MqttPartyOptions
{
    BrokerAddress address;
    // The broker's password, when its user has one (the address's own, if it held one, goes first).
    std::string password;
    // Where the broker's certificate is verified for mqtts://: the system's certificate authorities; a
    // file of one authority instead when set (tests run a broker of their own).
    std::string caPath = "/etc/ssl/certs";
    std::string caFile;
    int keepaliveSeconds = 20;
    // Waits before the attempts after a failure; the last one repeats. Short: a broker that comes back
    // should find the party again within seconds, and an attempt costs a connection's opening.
    std::vector<int> retryDelaysMs = {500, 1000, 2000, 3000};
    // An attempt that has no answer after this counts as failed.
    int connectTimeoutMs = 10'000;
    // Starts an attempt, as mosquitto_connect_async (the default) does, looking the broker's name up on
    // the way: that lookup can hang for as long as the name service takes. Tests put a lookup of their
    // own there.
    MqttConnectCall connect;
};

// The party's connection to its MQTT broker, with libmosquitto, on a thread of its own named "party":
// it connects (with a last will that says the member left), subscribes to the party's topics (MQTT 5,
// QoS 0, a clean session, its own messages not sent back; it publishes at QoS 1), hands every received
// payload to the channel, publishes what the channel says is due, and when the connection fails or is lost
// tries again after MqttPartyOptions::retryDelaysMs, saying so on the status line. Nothing outside this
// thread waits for the network: wake() and stop() only set a flag and wake it. While the broker's name is
// looked up (which no one can cut short) the status line says so, and a stop leaves the thread to end by
// itself once the lookup returns, without being waited for.
//
// The broker is told not to send packets beyond kMaxPacketBytes; what it delivers all the same is taken
// only up to kPartyMaxPayloadBytes per message (longer ones are dropped unread) and only on the party's
// own topics; nothing received is logged, and no text of it but a checked nickname goes further. TLS
// (mqtts://) verifies the broker's certificate and name.
//
// Threads: construct, start, wake and stop from any one thread (the UI thread in the program); the
// observer is called on the party thread. The channel and the clock are the thread's from start() on
// (the merges inside the channel may be shared, PartyMerge is thread-safe).
class MqttPartyConnection
{
public:
    // How long the destructor waits for the thread to say goodbye before it leaves it to end alone.
    static constexpr std::chrono::milliseconds kStopWait{1500};
    // The largest packet the broker may send us, told in CONNECT (MQTT 5's maximum packet size): the broker
    // drops a larger message for us instead of sending it, so an outsider's huge one never costs a member
    // its memory. A party PUBLISH is the sealed payload (at most kPartyMaxPayloadBytes) and at most about
    // 70 bytes of header, topic ("vekparty/" + 32 hex digits + "/presence") and properties; the rest is
    // headroom, also for a CONNACK's properties. A broker that speaks only MQTT 3.1.1 cannot be told.
    static constexpr std::uint32_t kMaxPacketBytes = 512;
    static_assert(kPartyMaxPayloadBytes + 128 <= kMaxPacketBytes);

    MqttPartyConnection(MqttPartyOptions options, std::unique_ptr<PartyChannel> channel,
                        std::shared_ptr<PartyClock> clock, std::shared_ptr<PartyConnectionObserver> observer);
    // stop(), then waits up to kStopWait for the thread to say goodbye, not at all while it looks the
    // broker's name up; one still busy ends by itself later and calls no observer any more.
    ~MqttPartyConnection();
    MqttPartyConnection(const MqttPartyConnection&) = delete;
    MqttPartyConnection& operator=(const MqttPartyConnection&) = delete;

    void start();
    // Something for the channel to do (an operation marked in a merge): the thread looks at once.
    void wake();
    // The thread publishes a Leave if connected, disconnects and ends; the observer is not called again.
    void stop();
    // True once the thread has ended.
    bool waitStopped(std::chrono::milliseconds timeout);
    // True while the thread waits for the broker's name to be looked up.
    bool lookingUp() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    bool m_started = false;
};

} // namespace vek
