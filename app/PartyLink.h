#pragma once

#include "core/party/BrokerAddress.h"
#include "core/party/PartyBoardLink.h"
#include "core/party/PartyChannel.h"
#include "core/party/PartyClock.h"
#include "core/party/PartyKey.h"
#include "core/party/PartySecretFile.h"
#include "core/party/PartyStatus.h"
#include "platform/mqtt/MqttPartyConnection.h"
#include "settings/PartyPort.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CDlgHelp;

namespace vek {

class Board;

// The shell's party: the settings page's party port, the two boards' links, the key kept for the party
// and the connection to its broker, and the status line and events shown on the page.
//
// Ticking "파티 공유" joins at once: the boards' links seed a fresh channel's merges from the boards and the
// connection starts on its own thread; unticking leaves (the connection says goodbye on its own thread,
// the boards keep what they show). A passphrase given in the "파티" dialog is turned into the party's key
// on a thread of its own ("party-key", Argon2id takes a good part of a second), never on this one, and
// wiped; "설정 저장" keeps the key and the broker's password in their own file beside the settings, for
// the player alone (PartySecretFile), never the passphrase. Received reports reach the boards here, on
// the UI thread, where the player's own presses are merged too (PartyBoardLink), so a press always acts
// at once and never waits for the network.
//
// Threads: the UI thread, but for what the connection and the key's thread post to it.
class PartyLink final : public QObject, public PartyPort
{
    Q_OBJECT

public:
    // `brokerConnect` starts each attempt in place of libmosquitto's own (tests hang the name lookup there).
    explicit PartyLink(std::string secretsPath, MqttConnectCall brokerConnect = {});
    ~PartyLink() override;

    // From the main window's start, before the settings page is made: the boards are there.
    void attach(Board& hyulpoong, Board& buyodo, CDlgHelp& page);
    // Leaves the party and lets go of the boards and the page; from the main window's end.
    void shutdown();

    void setPartySharing(bool on) override;
    std::string setPartyOptions(const PartyOptions& options, std::string& passphrase) override;
    bool hasPartyKey(const std::string& name) const override;
    void saveParty() override;

    const PartyStatus& status() const { return m_status; }
    QString statusText() const;
    QStringList events() const;

private:
    class Observer;

    void restart();
    void stopConnection();
    void showStatus(const PartyStatus& status);
    void showStatusState(PartyStatus::State state);
    void deliver(const PartyDelivery& delivery);
    void addEvents(const std::vector<PartyEvent>& events);
    void deriveKey(std::string& passphrase);
    void keyDerived(int generation, std::optional<PartyKey> key, const std::string& name);
    void writeSecrets();

    std::string m_secretsPath;
    bool m_secretsLeftAlone = false;
    std::string m_secretsNote;
    std::optional<PartyKey> m_key;
    std::string m_keyName;
    std::string m_brokerPassword;

    bool m_share = false;
    std::optional<BrokerAddress> m_address; // its password, if one was typed, is in m_brokerPassword
    std::string m_brokerText;
    std::string m_name;
    std::string m_nickname;

    int m_derivation = 0; // the latest derivation's number; older results are dropped
    bool m_deriving = false;
    bool m_saveWhenDerived = false;
    std::vector<std::thread> m_derivers;

    std::shared_ptr<PartyClock> m_clock;
    std::unique_ptr<PartyBoardLink> m_hyulpoong;
    std::unique_ptr<PartyBoardLink> m_buyodo;
    CDlgHelp* m_page = nullptr;
    std::unique_ptr<MqttPartyConnection> m_connection;
    // Saying goodbye on their own threads, or still looking the broker's name up: the next connection
    // starts once they have ended, so one attempt runs at a time.
    std::vector<std::unique_ptr<MqttPartyConnection>> m_retired;
    QTimer m_retiredWatch;
    MqttConnectCall m_connect;
    std::vector<std::shared_ptr<Observer>> m_observers;
    int m_generation = 0; // the current connection's; news of an older one is dropped

    PartyStatus m_status;
    std::deque<QString> m_events; // the newest first
};

} // namespace vek
