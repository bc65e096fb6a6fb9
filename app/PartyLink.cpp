#include "app/PartyLink.h"

#include "core/boards/Board.h"
#include "core/settings/FileNotes.h"
#include "settings/CDlgHelp.h"

#include <QMetaObject>
#include <algorithm>
#include <mutex>
#include <pthread.h>
#include <sodium.h>

namespace vek {

namespace {

constexpr std::size_t kEventsShown = 5;
// How often a connection waiting for the last one to end looks again.
constexpr int kRetiredWatchMs = 100;

void wipe(std::string& text)
{
    sodium_memzero(text.data(), text.size());
    text.clear();
}

// An address that is none: whatever stood before an "@" (a password, perhaps) is not kept.
std::string withoutUserPart(const std::string& text)
{
    const std::size_t at = text.rfind('@');
    if (at == std::string::npos)
        return text;
    const std::size_t scheme = text.find("://");
    return (scheme != std::string::npos && scheme < at ? text.substr(0, scheme + 3) : std::string()) +
           text.substr(at + 1);
}

} // namespace

// Hands the connection's news, told on the party thread, to the link on the UI thread; says nothing once
// the link has let go of it.
class PartyLink::Observer final : public PartyConnectionObserver
{
public:
    Observer(PartyLink* link, int generation) : m_link(link), m_generation(generation) {}

    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_link = nullptr;
    }
    void partyStatus(const PartyStatus& status) override
    {
        std::lock_guard lock(m_mutex);
        if (m_link != nullptr)
            QMetaObject::invokeMethod(
                m_link,
                [link = m_link, generation = m_generation, status] {
                    if (generation == link->m_generation)
                        link->showStatus(status);
                },
                Qt::QueuedConnection);
    }
    void partyDelivery(PartyDelivery delivery) override
    {
        std::lock_guard lock(m_mutex);
        if (m_link != nullptr)
            QMetaObject::invokeMethod(
                m_link,
                [link = m_link, generation = m_generation, delivery = std::move(delivery)] {
                    if (generation == link->m_generation)
                        link->deliver(delivery);
                },
                Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    PartyLink* m_link;
    const int m_generation;
};

PartyLink::PartyLink(std::string secretsPath, MqttConnectCall brokerConnect)
    : m_secretsPath(std::move(secretsPath)), m_clock(std::make_shared<PartyClock>()),
      m_connect(std::move(brokerConnect))
{
    m_retiredWatch.setSingleShot(true);
    m_retiredWatch.setInterval(kRetiredWatchMs);
    connect(&m_retiredWatch, &QTimer::timeout, this, [this] {
        if (m_share && !m_connection)
            restart();
    });
    initPartyCrypto();
    PartySecretFile::Loaded loaded = PartySecretFile::load(m_secretsPath);
    m_secretsLeftAlone = loaded.status == PartySecretFile::Status::LeftAlone;
    m_secretsNote = loaded.note;
    if (loaded.status == PartySecretFile::Status::Ok) {
        // Still readable by others (a file whose mode the player may not change): replaced by one of the
        // player's alone, with everything it held. The settings are not loaded yet, so nothing here can
        // tell what to drop.
        if (loaded.tooOpen)
            PartySecretFile::save(m_secretsPath, loaded.secrets);
        m_key = std::move(loaded.secrets.key);
        m_keyName = loaded.secrets.keyPartyName;
        m_brokerPassword = std::move(loaded.secrets.brokerPassword);
        wipe(loaded.secrets.brokerPassword);
    }
}

PartyLink::~PartyLink()
{
    shutdown();
    for (std::thread& deriver : m_derivers)
        deriver.join();
    wipe(m_brokerPassword);
}

void PartyLink::attach(Board& hyulpoong, Board& buyodo, CDlgHelp& page)
{
    m_hyulpoong = std::make_unique<PartyBoardLink>(hyulpoong, PartyBoard::Hyulpoong, *m_clock);
    m_buyodo = std::make_unique<PartyBoardLink>(buyodo, PartyBoard::Buyodo, *m_clock);
    m_page = &page;
    showStatusState(PartyStatus::State::Off);
}

void PartyLink::shutdown()
{
    m_share = false;
    m_retiredWatch.stop();
    stopConnection();
    for (const auto& observer : m_observers)
        observer->detach();
    m_observers.clear();
    // The goodbyes get a moment; one still busy, or looking a name up, ends by itself.
    m_retired.clear();
    m_hyulpoong.reset();
    m_buyodo.reset();
    m_page = nullptr;
}

void PartyLink::setPartySharing(bool on)
{
    if (on == m_share)
        return;
    m_share = on;
    restart();
}

std::string PartyLink::setPartyOptions(const PartyOptions& options, std::string& passphrase)
{
    std::optional<BrokerAddress> address = parseBrokerAddress(options.broker);
    if (address) {
        if (address->password) {
            wipe(m_brokerPassword);
            m_brokerPassword = *address->password;
            wipe(*address->password);
            address->password.reset();
        }
        m_brokerText = address->withoutPassword();
    } else {
        m_brokerText = withoutUserPart(options.broker);
    }
    const bool sameConnection = m_address.has_value() == address.has_value() &&
                                (!address || m_address->withoutPassword() == address->withoutPassword()) &&
                                m_name == options.name && m_nickname == options.nickname;
    m_address = std::move(address);
    m_name = options.name;
    m_nickname = options.nickname;
    const bool deriving = !passphrase.empty() && !m_name.empty();
    if (deriving)
        deriveKey(passphrase);
    wipe(passphrase);
    if (m_share && (!sameConnection || deriving || !m_connection))
        restart();
    return m_brokerText;
}

bool PartyLink::hasPartyKey(const std::string& name) const
{
    return m_key.has_value() && !name.empty() && m_keyName == name;
}

void PartyLink::saveParty()
{
    if (m_deriving)
        m_saveWhenDerived = true;
    writeSecrets();
}

void PartyLink::writeSecrets()
{
    if (m_secretsLeftAlone)
        return;
    PartySecrets secrets;
    if (hasPartyKey(m_name)) {
        secrets.key = m_key;
        secrets.keyPartyName = m_keyName;
    }
    secrets.brokerPassword = m_brokerPassword;
    if (!secrets.key && secrets.brokerPassword.empty()) {
        PartySecretFile::remove(m_secretsPath);
        return;
    }
    const CGeneralINI::WriteOutcome outcome = PartySecretFile::save(m_secretsPath, secrets);
    wipe(secrets.brokerPassword);
    m_secretsNote = outcome.ok() ? std::string()
                                 : "파티 키를 저장하지 못했습니다(" + FileNotes::reasonText(outcome) + ")";
    showStatus(m_status);
}

void PartyLink::deriveKey(std::string& passphrase)
{
    const int generation = ++m_derivation;
    m_deriving = true;
    // The thread takes the passphrase's bytes; derive() wipes them.
    m_derivers.emplace_back([this, generation, name = m_name, secret = std::string(passphrase)]() mutable {
        pthread_setname_np(pthread_self(), "party-key");
        std::optional<PartyKey> key = PartyKey::derive(name, secret);
        QMetaObject::invokeMethod(
            this, [this, generation, key = std::move(key), name] { keyDerived(generation, key, name); },
            Qt::QueuedConnection);
    });
}

void PartyLink::keyDerived(int generation, std::optional<PartyKey> key, const std::string& name)
{
    if (generation != m_derivation)
        return;
    m_deriving = false;
    if (key) {
        m_key = std::move(key);
        m_keyName = name;
    }
    if (std::exchange(m_saveWhenDerived, false))
        writeSecrets();
    if (m_share)
        restart();
}

void PartyLink::restart()
{
    stopConnection();
    if (!m_share)
        return showStatusState(PartyStatus::State::Off);
    if (m_name.empty() || m_brokerText.empty())
        return showStatusState(PartyStatus::State::NeedsSettings);
    if (!m_address)
        return showStatusState(PartyStatus::State::BadAddress);
    if (m_deriving)
        return showStatusState(PartyStatus::State::DerivingKey);
    if (!hasPartyKey(m_name))
        return showStatusState(PartyStatus::State::NeedsPassphrase);
    if (!m_hyulpoong || !m_buyodo)
        return;
    if (!m_retired.empty()) {
        PartyStatus waiting;
        const bool lookingUp = std::any_of(m_retired.begin(), m_retired.end(),
                                           [](const auto& connection) { return connection->lookingUp(); });
        waiting.state = lookingUp ? PartyStatus::State::LookingUp : PartyStatus::State::Connecting;
        waiting.broker = m_address->place();
        waiting.unencrypted = !m_address->tls;
        showStatus(waiting);
        m_retiredWatch.start();
        return;
    }

    auto channel = std::make_unique<PartyChannel>(*m_key, m_nickname);
    m_hyulpoong->attach(channel->merge(PartyBoard::Hyulpoong), [this] {
        if (m_connection)
            m_connection->wake();
    });
    m_buyodo->attach(channel->merge(PartyBoard::Buyodo), [this] {
        if (m_connection)
            m_connection->wake();
    });
    MqttPartyOptions options;
    options.address = *m_address;
    options.password = m_brokerPassword;
    options.connect = m_connect;
    auto observer = std::make_shared<Observer>(this, ++m_generation);
    m_observers.push_back(observer);
    m_connection =
        std::make_unique<MqttPartyConnection>(std::move(options), std::move(channel), m_clock, observer);
    PartyStatus connecting;
    connecting.state = PartyStatus::State::Connecting;
    connecting.broker = m_address->place();
    connecting.unencrypted = !m_address->tls;
    showStatus(connecting);
    m_connection->start();
}

void PartyLink::stopConnection()
{
    if (m_hyulpoong)
        m_hyulpoong->detach();
    if (m_buyodo)
        m_buyodo->detach();
    ++m_generation;
    if (m_connection) {
        m_connection->stop();
        m_retired.push_back(std::move(m_connection));
    }
    // Those that have said goodbye go; the rest keep their moment.
    std::erase_if(m_retired, [](const auto& connection) {
        return connection->waitStopped(std::chrono::milliseconds(0));
    });
    std::erase_if(m_observers, [](const auto& observer) { return observer.use_count() == 1; });
}

void PartyLink::showStatusState(PartyStatus::State state)
{
    PartyStatus status;
    status.state = state;
    showStatus(status);
}

void PartyLink::showStatus(const PartyStatus& status)
{
    m_status = status;
    if (m_page != nullptr)
        m_page->SetPartyStatus(statusText());
}

QString PartyLink::statusText() const
{
    std::string text = partyStatusText(m_status);
    if (!m_secretsNote.empty())
        text += " · " + m_secretsNote;
    return QString::fromStdString(text);
}

void PartyLink::deliver(const PartyDelivery& delivery)
{
    std::vector<PartyEvent> events;
    for (const PartyBoardReports& reports : delivery.reports) {
        PartyBoardLink* link = reports.board == PartyBoard::Hyulpoong ? m_hyulpoong.get() : m_buyodo.get();
        if (link == nullptr)
            continue;
        for (PartyEvent& event : link->applyRemote(reports))
            events.push_back(std::move(event));
    }
    events.insert(events.end(), delivery.events.begin(), delivery.events.end());
    addEvents(events);
}

void PartyLink::addEvents(const std::vector<PartyEvent>& events)
{
    if (events.empty())
        return;
    for (const PartyEvent& event : events) {
        m_events.push_front(QString::fromStdString(partyEventText(event)));
        if (m_events.size() > kEventsShown)
            m_events.pop_back();
    }
    if (m_page != nullptr)
        m_page->SetPartyEvents(this->events());
}

QStringList PartyLink::events() const
{
    return QStringList(m_events.begin(), m_events.end());
}

} // namespace vek
