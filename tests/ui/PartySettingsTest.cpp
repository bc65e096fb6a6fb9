// The party's controls: the "파티" dialog's fields as it hands them on, the settings page against a
// recording party port (what it asks at start-up, on a tick, on "적용" and on "설정 저장"), and the shell's
// PartyLink without boards: what it makes of a broker's address, when it derives the key, and the
// owner-only file it keeps the key in.
#include "app/PartyLink.h"
#include "core/party/PartyKey.h"
#include "core/party/PartySecretFile.h"
#include "core/settings/CPreference.h"
#include "settings/CDlgHelp.h"
#include "settings/PartyDialog.h"
#include "tests/boards/BoardFakes.h"
#include "tests/boards/BuiltinBoards.h"
#include "tests/mqtt/HungLookup.h"
#include "tests/ui/SettingsPageFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------------
// The "파티" dialog.

struct Applied
{
    vek::PartyOptions options;
    std::string passphrase;
};

struct DialogCase
{
    const char* name;
    QString broker, partyName, passphrase, nickname;
    vek::PartyOptions expected;
};

void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.name;
}

class PartyDialogTest : public ::testing::TestWithParam<DialogCase>
{
};

TEST_P(PartyDialogTest, ApplyHandsOnTheFieldsAndEmptiesThePassphrase)
{
    const DialogCase& c = GetParam();
    vek::PartyDialog dialog;
    std::vector<Applied> applied;
    dialog.onApply([&](const vek::PartyOptions& options, std::string& passphrase) {
        applied.push_back({options, passphrase});
    });
    dialog.brokerField().setText(c.broker);
    dialog.nameField().setText(c.partyName);
    dialog.passphraseField().setText(c.passphrase);
    dialog.nicknameField().setText(c.nickname);
    dialog.applyButton().click();

    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].options, c.expected);
    EXPECT_EQ(applied[0].passphrase, c.passphrase.toStdString());
    EXPECT_TRUE(dialog.passphraseField().text().isEmpty()) << "the field keeps no copy";
    EXPECT_EQ(dialog.nicknameField().text().toStdString(), c.expected.nickname);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PartyDialogTest,
    ::testing::Values(
        DialogCase{"AsWritten",
                   "mqtts://guild.example:8883",
                   "검은 달",
                   "암호",
                   "철수",
                   {"mqtts://guild.example:8883", "검은 달", "철수"}},
        DialogCase{"TrimmedButThePassphrase",
                   "  mqtt://127.0.0.1:1883 ",
                   " 검은 달\t",
                   "  sp ",
                   " 철수 ",
                   {"mqtt://127.0.0.1:1883", "검은 달", "철수"}},
        // The field holds 16 UTF-16 units: 16 syllables are 48 bytes, just what a nickname travels with.
        DialogCase{"LongNicknameCutToSixteenSyllables",
                   "mqtt://h",
                   "p",
                   "",
                   QString(17, QChar(0xCCA0)),
                   {"mqtt://h", "p", QString(16, QChar(0xCCA0)).toStdString()}},
        // The 16th unit is the first half of a pair: the half goes, the characters before it stay.
        DialogCase{"NicknameCutBeforeAHalfCharacter",
                   "mqtt://h",
                   "p",
                   "",
                   QString::fromUtf8("a😀😀😀😀😀😀😀😀"),
                   {"mqtt://h", "p", "a😀😀😀😀😀😀😀"}},
        DialogCase{"Empty", "", "", "", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PartyDialog, FieldsAreNamedAndThePassphraseShowsDots)
{
    vek::PartyDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("파티"));
    EXPECT_EQ(dialog.brokerField().accessibleName(), QStringLiteral("브로커"));
    EXPECT_EQ(dialog.nameField().accessibleName(), QStringLiteral("파티 이름"));
    EXPECT_EQ(dialog.passphraseField().accessibleName(), QStringLiteral("암호"));
    EXPECT_EQ(dialog.nicknameField().accessibleName(), QStringLiteral("별명"));
    EXPECT_EQ(dialog.passphraseField().echoMode(), QLineEdit::Password);
}

TEST(PartyDialog, ShowsTheNewestEventsAndClearsLinesLeftOverAndNeverReadsMarkup)
{
    vek::PartyDialog dialog;
    dialog.setEvents({"a", "b", "c", "d", "e"});
    dialog.setEvents({QStringLiteral("22:01:13 <b>철수</b>: 혈풍사막 3 시작"), "x"});
    EXPECT_EQ(dialog.eventLabel(0).text(), QStringLiteral("22:01:13 <b>철수</b>: 혈풍사막 3 시작"));
    EXPECT_EQ(dialog.eventLabel(0).textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.eventLabel(1).text(), QStringLiteral("x"));
    for (int i = 2; i < vek::PartyDialog::kEventLines; ++i)
        EXPECT_TRUE(dialog.eventLabel(i).text().isEmpty()) << i;
    dialog.setStatus(QStringLiteral("파티: <i>연결됨</i>"));
    EXPECT_EQ(dialog.statusLabel().textFormat(), Qt::PlainText);
}

TEST(PartyDialog, OpeningAgainForgetsAPassphraseTypedAndSaysWhetherAKeyIsKept)
{
    vek::PartyDialog dialog;
    dialog.passphraseField().setText(QStringLiteral("typed, not applied"));
    dialog.showOptions({"mqtt://h", "p", "n"}, true);
    EXPECT_TRUE(dialog.passphraseField().text().isEmpty());
    EXPECT_FALSE(dialog.passphraseField().placeholderText().isEmpty());
    EXPECT_EQ(dialog.brokerField().text(), QStringLiteral("mqtt://h"));
    dialog.showOptions({"mqtt://h", "p", "n"}, false);
    EXPECT_TRUE(dialog.passphraseField().placeholderText().isEmpty());
}

// ---------------------------------------------------------------------------------------------------
// The settings page against a recording port.

class RecordingPartyPort : public vek::PartyPort
{
public:
    void setPartySharing(bool on) override { calls.push_back(on ? "share 1" : "share 0"); }
    std::string setPartyOptions(const vek::PartyOptions& options, std::string& passphrase) override
    {
        calls.push_back("options " + options.broker + "|" + options.name + "|" + options.nickname + "|" +
                        passphrase);
        passphrase.assign(passphrase.size(), '\0');
        passphrase.clear();
        // As the shell does: the password is taken out of what the field and the file keep.
        return options.broker == "mqtt://u:pw@h" ? "mqtt://u@h" : options.broker;
    }
    bool hasPartyKey(const std::string&) const override { return false; }
    void saveParty() override { calls.push_back("save"); }
    std::vector<std::string> calls;
};

class PartyPageTest : public vek::test::SettingsPageFolder
{
protected:
    CDlgHelp& createPage() { return createPageFor(m_sink, &m_port); }

    vek::NullOptionPort m_sink;
    RecordingPartyPort m_port;
};

TEST_F(PartyPageTest, StartUpHandsTheFilesOptionsOnBeforeTheSwitch)
{
    writeSettings("[PARTY]\nShare=1\nBroker=mqtt://127.0.0.1:1883\nName=검은 달\nNickname=철수\n");
    CDlgHelp& page = createPage();
    EXPECT_EQ(m_port.calls,
              (std::vector<std::string>{"options mqtt://127.0.0.1:1883|검은 달|철수|", "share 1"}));
    EXPECT_TRUE(page.partyBox().isChecked());
}

TEST_F(PartyPageTest, WithoutAPartySectionSharingStaysOffAndSavingWritesNoneOfIt)
{
    CDlgHelp& page = createPage();
    EXPECT_EQ(m_port.calls, (std::vector<std::string>{"options |||", "share 0"}));
    EXPECT_FALSE(page.partyBox().isChecked());
    // Off, the page has no line for it; the dialog says so.
    EXPECT_EQ(page.statusText(vek::StatusLine::Party), QString());
    EXPECT_EQ(page.partyDialog().statusLabel().text(), QStringLiteral("파티: 꺼짐"));
    page.findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (QPushButton* button : page.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (button->text() == QStringLiteral("설정 저장"))
            button->click();
    EXPECT_EQ(readSettings().find("[PARTY]"), std::string::npos) << readSettings();
}

TEST_F(PartyPageTest, TickingJoinsAndUntickingLeavesAtOnce)
{
    CDlgHelp& page = createPage();
    m_port.calls.clear();
    page.partyBox().click();
    page.partyBox().click();
    // A tick from outside the mouse (the accessibility bus) too.
    page.partyBox().setChecked(true);
    EXPECT_EQ(m_port.calls, (std::vector<std::string>{"share 1", "share 0", "share 1"}));
}

TEST_F(PartyPageTest, ApplyPassesThePassphraseOnceAndSaveKeepsTheAddressWithoutItsPassword)
{
    CDlgHelp& page = createPage();
    page.partyButton().click();
    vek::PartyDialog& dialog = page.partyDialog();
    EXPECT_TRUE(dialog.isVisible());
    dialog.brokerField().setText(QStringLiteral("mqtt://u:pw@h"));
    dialog.nameField().setText(QStringLiteral("검은 달"));
    dialog.passphraseField().setText(QStringLiteral("비밀"));
    dialog.nicknameField().setText(QStringLiteral("철수"));
    m_port.calls.clear();
    dialog.applyButton().click();
    EXPECT_EQ(m_port.calls, (std::vector<std::string>{"options mqtt://u:pw@h|검은 달|철수|비밀"}));
    EXPECT_EQ(dialog.brokerField().text(), QStringLiteral("mqtt://u@h"));

    m_port.calls.clear();
    page.partyBox().click();
    for (QPushButton* button : page.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (button->text() == QStringLiteral("설정 저장"))
            button->click();
    EXPECT_EQ(m_port.calls, (std::vector<std::string>{"share 1", "save"}));
    const std::string file = readSettings();
    EXPECT_NE(file.find("[PARTY]\nShare=1\nBroker=mqtt://u@h\nName=검은 달\nNickname=철수\n"),
              std::string::npos)
        << file;
    EXPECT_EQ(file.find("pw"), std::string::npos);
    EXPECT_EQ(file.find("비밀"), std::string::npos);
}

TEST_F(PartyPageTest, TheStatusLineFitsItsLabelAndKeepsTheWholeLineForScreenReaders)
{
    CDlgHelp& page = createPage();
    const QString line = QStringLiteral("파티: 연결됨 (127.0.0.1:1883) · 함께: ") + QString(60, QChar(u'가'));
    page.SetPartyStatus(line);
    EXPECT_EQ(page.statusText(vek::StatusLine::Party), QString()) << "not while sharing is off";
    page.partyBox().click();
    page.SetPartyStatus(line);
    const QLabel& label = page.statusLabel(vek::StatusLine::Party);
    EXPECT_FALSE(label.isHidden());
    EXPECT_TRUE(label.text().startsWith(QStringLiteral("파티: 연결됨")));
    EXPECT_LE(label.geometry().right(), page.width());
    EXPECT_EQ(label.accessibleName(), line);
    EXPECT_EQ(page.partyDialog().statusLabel().text(), line);
}

// ---------------------------------------------------------------------------------------------------
// The shell's link, without boards and without a broker.

bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10'000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

std::string secretsPath(const QTemporaryDir& dir)
{
    return dir.filePath(vek::PartySecretFile::kFileName).toStdString();
}

struct AddressCase
{
    const char* name;
    std::string typed;
    std::string kept; // what the field and the settings file keep
};

void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.name;
}

class PartyLinkAddressTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(PartyLinkAddressTest, KeepsTheAddressWithoutAPassword)
{
    QTemporaryDir dir;
    vek::PartyLink link(secretsPath(dir));
    std::string none;
    EXPECT_EQ(link.setPartyOptions({GetParam().typed, "p", "n"}, none), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PartyLinkAddressTest,
    ::testing::Values(AddressCase{"Plain", "mqtt://127.0.0.1:1883", "mqtt://127.0.0.1:1883"},
                      AddressCase{"UserAndPassword", "mqtts://guild:s3cret@guild.example:8883",
                                  "mqtts://guild@guild.example:8883"},
                      AddressCase{"UserOnly", "mqtts://guild@guild.example",
                                  "mqtts://guild@guild.example:8883"},
                      // Not an address the connection takes: still nothing before the "@" is kept.
                      AddressCase{"UnreadableWithPassword", "ftp://a:s3cret@b", "ftp://b"},
                      AddressCase{"UnreadableWithoutScheme", "a:s3cret@b c", "b c"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PartyLink, APassphraseBecomesAKeyInTheOwnerOnlyFileAndNeverItself)
{
    QTemporaryDir dir;
    const std::string path = secretsPath(dir);
    const std::string passphrase = "달빛 아래 일곱 번째 모닥불";
    {
        vek::PartyLink link(path);
        std::string given = passphrase;
        link.setPartyOptions({"mqtt://u:brokerpw@127.0.0.1:1883", "검은 달", "철수"}, given);
        EXPECT_TRUE(given.empty()) << "the caller's copy is wiped";
        EXPECT_FALSE(link.hasPartyKey("검은 달")) << "derived away from the UI thread, not yet";
        link.saveParty(); // before the key is there: written once it is
        ASSERT_TRUE(waitUntil([&] { return link.hasPartyKey("검은 달"); }));
        EXPECT_FALSE(link.hasPartyKey("다른 파티"));
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(QString::fromStdString(path)); }));
        ASSERT_TRUE(waitUntil([&] {
            vek::PartySecretFile::Loaded loaded = vek::PartySecretFile::load(path);
            return loaded.status == vek::PartySecretFile::Status::Ok && loaded.secrets.key.has_value();
        }));
    }
    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(passphrase)));

    // The next start finds the key for that party name, and the broker's password.
    vek::PartyLink again(path);
    EXPECT_TRUE(again.hasPartyKey("검은 달"));
    std::string wanted = passphrase;
    const std::optional<vek::PartyKey> expected = vek::PartyKey::derive("검은 달", wanted);
    ASSERT_TRUE(expected.has_value());
    vek::PartySecretFile::Loaded loaded = vek::PartySecretFile::load(path);
    ASSERT_TRUE(loaded.secrets.key.has_value());
    EXPECT_EQ(loaded.secrets.key->bytes(), expected->bytes());
    EXPECT_EQ(loaded.secrets.keyPartyName, "검은 달");
    EXPECT_EQ(loaded.secrets.brokerPassword, "brokerpw");
}

TEST(PartyLink, ALaterPassphraseWinsOverOneStillBeingDerived)
{
    QTemporaryDir dir;
    vek::PartyLink link(secretsPath(dir));
    std::string first = "first";
    link.setPartyOptions({"mqtt://h", "p", "n"}, first);
    std::string second = "second";
    link.setPartyOptions({"mqtt://h", "p", "n"}, second);
    link.saveParty();
    ASSERT_TRUE(waitUntil([&] {
        vek::PartySecretFile::Loaded loaded = vek::PartySecretFile::load(secretsPath(dir));
        return loaded.secrets.key.has_value();
    }));
    // Both derivations are over once the link has gone.
    QThread::msleep(1500);
    QCoreApplication::processEvents();
    std::string wanted = "second";
    const std::optional<vek::PartyKey> expected = vek::PartyKey::derive("p", wanted);
    vek::PartySecretFile::Loaded loaded = vek::PartySecretFile::load(secretsPath(dir));
    ASSERT_TRUE(loaded.secrets.key.has_value() && expected.has_value());
    EXPECT_EQ(loaded.secrets.key->bytes(), expected->bytes());
}

// A key file of the player's that others may read, found at start: made the player's alone with everything
// it held, so the next start still has the key (and the broker's password) and joins without asking.
struct OpenKeyFileCase
{
    mode_t mode;
    bool brokerPassword;
};

void PrintTo(const OpenKeyFileCase& c, std::ostream* os)
{
    *os << std::oct << "0" << c.mode << std::dec << (c.brokerPassword ? " with" : " without")
        << " a broker password";
}

class PartyLinkOpenKeyFileTest : public ::testing::TestWithParam<OpenKeyFileCase>
{
};

// Kept secrets of a party name: a key of one repeated byte, and a broker password when one is given.
vek::PartySecrets keptSecrets(std::uint8_t fill, const std::string& partyName,
                              const std::string& brokerPassword = {})
{
    std::array<std::uint8_t, vek::PartyKey::kSize> bytes{};
    bytes.fill(fill);
    vek::PartySecrets secrets;
    secrets.key = vek::PartyKey::fromBytes(bytes);
    secrets.keyPartyName = partyName;
    if (!brokerPassword.empty())
        secrets.brokerPassword = brokerPassword;
    return secrets;
}

std::string fileText(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

TEST_P(PartyLinkOpenKeyFileTest, IsMadeThePlayersAloneWithEverythingItHeld)
{
    QTemporaryDir dir;
    const std::string path = secretsPath(dir);
    const vek::PartySecrets secrets = keptSecrets(9, "검은 달", GetParam().brokerPassword ? "brokerpw" : "");
    ASSERT_TRUE(vek::PartySecretFile::save(path, secrets).ok());
    const std::string saved = fileText(path);
    ASSERT_EQ(::chmod(path.c_str(), GetParam().mode), 0);

    for (int start = 0; start < 2; ++start) {
        vek::PartyLink link(path);
        // What the settings hand it at start, a moment after it was made.
        std::string none;
        link.setPartyOptions({"mqtt://127.0.0.1:1883", "검은 달", "철수"}, none);
        link.setPartySharing(true);
        EXPECT_TRUE(link.hasPartyKey("검은 달")) << "start " << start;
        EXPECT_NE(link.status().state, vek::PartyStatus::State::NeedsPassphrase) << "start " << start;
        link.shutdown();
        EXPECT_EQ(fileText(path), saved) << "start " << start;
        struct stat info
        {
        };
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << "start " << start;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << "start " << start;
    }
    const vek::PartySecretFile::Loaded loaded = vek::PartySecretFile::load(path);
    ASSERT_TRUE(loaded.secrets.key.has_value());
    EXPECT_EQ(loaded.secrets.key->bytes(), secrets.key->bytes());
    EXPECT_EQ(loaded.secrets.brokerPassword, GetParam().brokerPassword ? "brokerpw" : "");
}

INSTANTIATE_TEST_SUITE_P(Modes, PartyLinkOpenKeyFileTest,
                         ::testing::Values(OpenKeyFileCase{0600, false}, OpenKeyFileCase{0600, true},
                                           OpenKeyFileCase{0640, false}, OpenKeyFileCase{0640, true},
                                           OpenKeyFileCase{0644, false}, OpenKeyFileCase{0644, true},
                                           OpenKeyFileCase{0604, false}, OpenKeyFileCase{0604, true}),
                         [](const auto& info) {
                             return "Mode0" + std::to_string(info.param.mode >> 6) +
                                    std::to_string((info.param.mode >> 3) & 7) +
                                    std::to_string(info.param.mode & 7) +
                                    (info.param.brokerPassword ? "WithBrokerPassword"
                                                               : "WithoutBrokerPassword");
                         });

// With a name service that never answers, ticking and unticking "파티 공유" over and over runs one attempt
// at a time (the next waits for the hung one to end), the status line says the name is being looked up,
// and the overlay's end does not wait for the lookup.
TEST_F(PartyPageTest, AHungNameLookupRunsAloneAndTheEndDoesNotWaitForIt)
{
    CDlgHelp& page = createPage();
    vek::test::RecordingDisplay display;
    vek::test::FakeTimeSource clock;
    clock.set(1, 12, 0, 0);
    vek::HyulpoongBoard hyulpoong(display, clock, display, display);
    vek::BuyodoBoard buyodo(display, clock, display, display);
    const vek::PartySecrets secrets = keptSecrets(0, "p");
    const std::string path = QDir::current().filePath(vek::PartySecretFile::kFileName).toStdString();
    ASSERT_TRUE(vek::PartySecretFile::save(path, secrets).ok());

    auto lookup = std::make_shared<vek::test::HungLookup>();
    auto link = std::make_unique<vek::PartyLink>(path, vek::test::HungLookup::call(lookup));
    link->attach(hyulpoong, buyodo, page);
    std::string none;
    link->setPartyOptions({"mqtt://broker.invalid:1883", "p", "n"}, none);
    for (int i = 0; i < 10; ++i) {
        link->setPartySharing(true);
        ASSERT_TRUE(waitUntil([&] { return link->status().state == vek::PartyStatus::State::LookingUp; }));
        EXPECT_TRUE(link->statusText().startsWith("파티: broker.invalid:1883의 주소를 찾는 중...")) << i;
        EXPECT_LE(vek::test::threadsNamed("party"), 1) << i;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        link->setPartySharing(false);
    }
    link->setPartySharing(true);
    // A while of the link's own watching (ten times its interval): no second lookup while the first hangs.
    for (QDeadlineTimer watching(1000); !watching.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(lookup->started(), 1);
    EXPECT_EQ(lookup->mostAtOnce(), 1);
    EXPECT_LE(vek::test::threadsNamed("party"), 1);

    const auto closing = std::chrono::steady_clock::now();
    link->shutdown();
    link.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, vek::MqttPartyConnection::kStopWait / 3);
    lookup->release();
    EXPECT_TRUE(waitUntil([] { return vek::test::threadsNamed("party") == 0; }));
}

// A kept key is for one party name: saved under another name with no broker password, nothing is left to
// keep and the file goes.
TEST(PartyLink, AKeyOfAnotherPartyNameIsNotKept)
{
    QTemporaryDir dir;
    const std::string path = secretsPath(dir);
    vek::PartySecrets secrets = keptSecrets(7, "old");
    ASSERT_TRUE(vek::PartySecretFile::save(path, secrets).ok());

    vek::PartyLink link(path);
    EXPECT_TRUE(link.hasPartyKey("old"));
    EXPECT_FALSE(link.hasPartyKey("new"));
    std::string none;
    link.setPartyOptions({"mqtt://h", "new", "n"}, none);
    link.saveParty();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

} // namespace
