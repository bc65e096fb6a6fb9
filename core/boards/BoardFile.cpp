#include "core/boards/BoardFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <set>
#include <toml++/toml.h>

namespace vek {

namespace {

constexpr std::int32_t kLongestRespawn = 86400;
constexpr std::int32_t kLongestLead = 3600;
constexpr int kMostSlots = 9;
constexpr std::size_t kLongestName = 24;    // characters
constexpr std::size_t kLongestCaption = 16; // characters
constexpr std::size_t kLongestText = 48;    // characters of a summary text or the placeholder
constexpr std::size_t kLongestId = 32;      // bytes
// Where slots may be placed, in page units: below the clock and the summary, within the page.
constexpr int kPageWidth = 182;
constexpr int kPageTop = 48;
constexpr int kPageHeight = 216;

// The last syllable's final consonant decides the particle: "`dragon`이", "`slot`이", "`bird`가" ...
// Hangul by its final, digits as read in Korean, Latin letters by how the word ends when read aloud.
bool endsInConsonant(std::string_view word)
{
    if (word.empty())
        return false;
    // The file's own keys as they are read in Korean: 캡션, 룰, 슬롯, 체인, 네임, 리스폰, 언노운 end in a
    // consonant; 아이디, 키, 리드, 플레이스, 애프터 ... in a vowel.
    static constexpr std::array<std::string_view, 25> kKeys = {"caption",
                                                               "rule",
                                                               "slot",
                                                               "chain",
                                                               "name",
                                                               "respawn",
                                                               "summary_unknown",
                                                               "schema",
                                                               "id",
                                                               "lead",
                                                               "placeholder",
                                                               "picture",
                                                               "key",
                                                               "press",
                                                               "marks_killed",
                                                               "leaves_after",
                                                               "summary",
                                                               "summary_first",
                                                               "known_when_killed",
                                                               "place",
                                                               "after",
                                                               "start",
                                                               "clear",
                                                               "if_killed",
                                                               "unless_killed"};
    if (const auto it = std::find(kKeys.begin(), kKeys.end(), word); it != kKeys.end())
        return it - kKeys.begin() < 7;
    // The last UTF-8 character.
    std::size_t start = word.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(word[start]) & 0xC0) == 0x80)
        --start;
    const std::string_view last = word.substr(start);
    if (last.size() == 3) {
        const unsigned code = ((unsigned(static_cast<unsigned char>(last[0])) & 0x0F) << 12) |
                              ((unsigned(static_cast<unsigned char>(last[1])) & 0x3F) << 6) |
                              (unsigned(static_cast<unsigned char>(last[2])) & 0x3F);
        if (code >= 0xAC00 && code <= 0xD7A3)
            return (code - 0xAC00) % 28 != 0;
        return false;
    }
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(last[0])));
    if (c >= '0' && c <= '9')
        return std::string_view("0136789").find(c) != std::string_view::npos; // 영 일 삼 육 칠 팔
    // A Latin word as Korean writes it: "dragon" 드래곤, "king" 킹, "stone" 스톤 end in a consonant;
    // "bird" 버드, "left" 레프트, "side" 사이드 in a vowel.
    std::string latin;
    for (char ch : word)
        latin += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const auto isVowel = [](char ch) {
        return std::string_view("aeiouy").find(ch) != std::string_view::npos;
    };
    if (latin.size() >= 3 && latin.back() == 'e' && !isVowel(latin[latin.size() - 2]))
        latin.pop_back();
    const char end = latin.back();
    return end == 'm' || end == 'n' || end == 'l' || latin.ends_with("ng");
}

// "`word`이" or "`word`가"; the other pairs likewise.
std::string quoted(std::string_view word, const char* withConsonant, const char* withVowel)
{
    std::string out = "`";
    out.append(word).append("`").append(endsInConsonant(word) ? withConsonant : withVowel);
    return out;
}
std::string subject(std::string_view word)
{
    return quoted(word, "이", "가");
}
std::string topic(std::string_view word)
{
    return quoted(word, "은", "는");
}
std::string object(std::string_view word)
{
    return quoted(word, "을", "를");
}
// "키 3이", "키 2가": a number as it is read.
std::string keySubject(int key)
{
    const std::string number = std::to_string(key);
    return "키 " + number + (endsInConsonant(number) ? "이" : "가");
}

std::size_t characterCount(std::string_view text)
{
    return std::size_t(std::count_if(text.begin(), text.end(),
                                     [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

class Reader
{
public:
    explicit Reader(const PictureCheck& pictures) : m_pictures(pictures) {}

    BoardFileResult read(std::string_view text)
    {
        BoardFileResult result;
        if (text.size() > kBoardFileMaxBytes) {
            problem({}, "파일이 64 kB보다 큽니다");
            result.problems = std::move(m_problems);
            return result;
        }
        toml::table root;
        try {
            root = toml::parse(text);
        } catch (const toml::parse_error& error) {
            m_problems.push_back({int(error.source().begin.line), int(error.source().begin.column),
                                  "TOML 문법 오류입니다 (" + std::string(error.description()) + ")"});
            result.problems = std::move(m_problems);
            return result;
        }
        if (readSchema(root))
            readBoard(root);
        if (m_problems.empty())
            result.board = std::move(m_board);
        std::stable_sort(m_problems.begin(), m_problems.end(), [](const auto& a, const auto& b) {
            return std::pair(a.line, a.column) < std::pair(b.line, b.column);
        });
        result.problems = std::move(m_problems);
        return result;
    }

private:
    void problem(const toml::source_region& where, std::string text)
    {
        m_problems.push_back({int(where.begin.line), int(where.begin.column), std::move(text)});
    }

    // Every key of `table` must be one of `known`; a typo gets the nearest known key as a hint.
    void checkKeys(const toml::table& table, std::initializer_list<std::string_view> known)
    {
        for (auto&& [key, node] : table) {
            const std::string_view name = key.str();
            if (std::find(known.begin(), known.end(), name) != known.end())
                continue;
            std::string text = "알 수 없는 키 `" + std::string(name) + "`입니다";
            for (std::string_view candidate : known) {
                if (editDistance(name, candidate) <= 2) {
                    text += " (" + object(candidate) + " 쓰려던 것인가요?)";
                    break;
                }
            }
            problem(key.source(), std::move(text));
        }
    }

    // The value of `key` if it is there and of type T; a value of another type is a problem, said as
    // `what` ("정수여야 합니다").
    template <typename T>
    std::optional<T> typed(const toml::table& table, std::string_view key, const char* what)
    {
        const toml::node* node = table.get(key);
        if (!node)
            return std::nullopt;
        if (const auto* value = node->as<T>())
            return value->get();
        problem(node->source(), topic(key) + " " + what);
        return std::nullopt;
    }

    std::optional<std::int64_t> integer(const toml::table& table, std::string_view key)
    {
        return typed<std::int64_t>(table, key, "정수여야 합니다");
    }

    // Which of `choices` the text of `key` is; a problem naming them all when it is none of them.
    std::optional<std::size_t> oneOf(const toml::table& table, std::string_view key,
                                     std::initializer_list<std::string_view> choices)
    {
        const toml::node* node = table.get(key);
        if (!node)
            return std::nullopt;
        if (const auto* value = node->as_string()) {
            const auto it = std::find(choices.begin(), choices.end(), value->get());
            if (it != choices.end())
                return std::size_t(it - choices.begin());
        }
        // "`rule`은 "respawn"이나 "chain"이어야 합니다"
        std::string names;
        std::size_t left = choices.size();
        for (std::string_view choice : choices) {
            const bool consonant = endsInConsonant(choice);
            names += "\"" + std::string(choice) + "\"";
            if (--left > 0)
                names += consonant ? "이나 " : "나 ";
            else
                names += consonant ? "이어야" : "여야";
        }
        problem(node->source(), topic(key) + " " + names + " 합니다");
        return std::nullopt;
    }

    std::optional<std::int64_t> integerIn(const toml::table& table, std::string_view key, std::int64_t low,
                                          std::int64_t high, const std::string& range)
    {
        const auto value = integer(table, key);
        if (value && (*value < low || *value > high)) {
            problem(table.get(key)->source(), topic(key) + " " + range + " 사이여야 합니다");
            return std::nullopt;
        }
        return value;
    }

    // A one-line text of at most `longest` characters, without control characters.
    std::optional<std::string> text(const toml::table& table, std::string_view key, std::size_t longest)
    {
        const auto value = typed<std::string>(table, key, "문자열이어야 합니다");
        if (!value)
            return std::nullopt;
        const toml::node* node = table.get(key);
        const std::string& s = *value;
        if (std::any_of(s.begin(), s.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
            problem(node->source(), topic(key) + " 한 줄이어야 하고 제어 문자를 쓸 수 없습니다");
            return std::nullopt;
        }
        if (characterCount(s) > longest) {
            problem(node->source(), topic(key) + " " + std::to_string(longest) + "자까지 쓸 수 있습니다");
            return std::nullopt;
        }
        return s;
    }

    bool readSchema(const toml::table& root)
    {
        const toml::node* node = root.get("schema");
        if (!node) {
            problem({}, "`schema`가 없습니다: 파일 맨 위에 schema = 1 을 쓰세요");
            return false;
        }
        const auto* value = node->as_integer();
        if (!value || value->get() < 1) {
            problem(node->source(), "`schema`는 1 이상의 정수여야 합니다");
            return false;
        }
        if (value->get() > kBoardSchema) {
            problem(node->source(), "이 파일은 schema " + std::to_string(value->get()) +
                                        " 형식입니다. 이 프로그램은 schema " + std::to_string(kBoardSchema) +
                                        "까지 읽습니다: 프로그램을 새 버전으로 올리세요");
            return false;
        }
        return true;
    }

    void readBoard(const toml::table& root)
    {
        checkKeys(root,
                  {"schema", "id", "caption", "rule", "lead", "placeholder", "picture", "slot", "chain"});

        if (const auto id = text(root, "id", kLongestId)) {
            const bool good = !id->empty() && std::all_of(id->begin(), id->end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
            });
            if (good)
                m_board.id = *id;
            else
                problem(root.get("id")->source(), "`id`에는 영문 소문자, 숫자, -, _ 만 쓸 수 있습니다");
        } else if (!root.get("id")) {
            problem({}, "`id`가 없습니다");
        }
        if (const auto caption = text(root, "caption", kLongestCaption); caption && !caption->empty())
            m_board.caption = *caption;
        else if (!root.get("caption"))
            problem({}, "`caption`(탭 이름)이 없습니다");
        else if (caption)
            problem(root.get("caption")->source(), "`caption`(탭 이름)이 비었습니다");
        if (const auto rule = oneOf(root, "rule", {"respawn", "chain"}))
            m_board.rule = *rule == 0 ? BoardRule::Respawn : BoardRule::Chain;
        if (const auto lead = integerIn(root, "lead", 0, kLongestLead, "0초에서 3600초"))
            m_board.leadSeconds = std::int32_t(*lead);
        if (const auto placeholder = text(root, "placeholder", kLongestText))
            m_board.placeholder = *placeholder;
        if (const toml::node* node = root.get("picture")) {
            if (const auto picture = text(root, "picture", 255))
                checkPicture(node->source(), *picture);
        }

        readSlots(root);
        if (m_slotsGood)
            readChain(root);
    }

    void checkPicture(const toml::source_region& where, const std::string& name)
    {
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.front() == '.') {
            problem(where, "그림 `" + name + "`: 보드 파일과 같은 폴더의 파일 이름만 쓸 수 있습니다");
            return;
        }
        if (!m_pictures) {
            problem(where, "그림 파일 `" + name + "`: 찾을 수 없습니다");
            return;
        }
        if (auto wrong = m_pictures(name)) {
            problem(where, *wrong);
            return;
        }
        m_board.picture = name;
    }

    void readSlots(const toml::table& root)
    {
        const toml::node* node = root.get("slot");
        const toml::array* slots = node ? node->as_array() : nullptr;
        if (!slots || !slots->is_array_of_tables() || slots->empty()) {
            problem(node ? node->source() : toml::source_region{},
                    "슬롯이 없습니다: [[slot]] 표로 1개에서 9개까지 쓰세요");
            m_slotsGood = false;
            return;
        }
        std::map<int, std::pair<SlotDefinition, const toml::table*>> byKey;
        std::map<std::string, const toml::table*> ids;
        int count = 0;
        for (const toml::node& element : *slots) {
            const toml::table& table = *element.as_table();
            if (++count > kMostSlots) {
                problem(table.source(), "슬롯은 9개까지입니다");
                m_slotsGood = false;
                break;
            }
            SlotDefinition slot;
            if (!readSlot(table, slot)) {
                m_slotsGood = false;
                continue;
            }
            if (byKey.count(slot.key)) {
                problem(table.get("key")->source(), keySubject(slot.key) + " 두 슬롯에 쓰였습니다");
                m_slotsGood = false;
                continue;
            }
            if (!ids.emplace(slot.id, &table).second) {
                problem(table.source(), "슬롯 " + subject(slot.id) + " 두 번 쓰였습니다: `id`로 구별하세요");
                m_slotsGood = false;
                continue;
            }
            const int key = slot.key;
            byKey.emplace(key, std::pair(std::move(slot), &table));
        }
        if (!m_slotsGood)
            return;
        int expected = 1;
        for (auto& [key, slotAndTable] : byKey) {
            if (key != expected) {
                problem({}, "키 " + std::to_string(expected) +
                                "의 슬롯이 없습니다: 슬롯의 키는 1부터 빠짐없이 이어져야 합니다");
                m_slotsGood = false;
                return;
            }
            ++expected;
            m_board.slots.push_back(std::move(slotAndTable.first));
            m_tables.push_back(slotAndTable.second);
        }
        resolveKnownWhenKilled();
    }

    bool readSlot(const toml::table& table, SlotDefinition& slot)
    {
        const std::size_t before = m_problems.size();
        const bool chain = m_board.rule == BoardRule::Chain;
        if (chain)
            checkKeys(table, {"key", "id", "name", "respawn", "press", "marks_killed", "leaves_after",
                              "summary", "summary_first", "summary_unknown", "known_when_killed", "place"});
        else
            checkKeys(table, {"key", "id", "name", "respawn", "summary", "summary_first", "place"});

        if (const auto key = integerIn(table, "key", 1, kMostSlots, "1에서 9"))
            slot.key = int(*key);
        else if (!table.get("key"))
            problem(table.source(), "슬롯에 `key`가 없습니다");
        if (const auto name = text(table, "name", kLongestName); name && !name->empty())
            slot.name = *name;
        else if (!table.get("name"))
            problem(table.source(), "슬롯에 `name`이 없습니다");
        else if (name)
            problem(table.get("name")->source(), "`name`이 비었습니다");
        slot.id = slot.name;
        if (const auto id = text(table, "id", kLongestId)) {
            if (id->empty())
                problem(table.get("id")->source(), "`id`가 비었습니다");
            slot.id = *id;
        }
        if (const auto respawn = integerIn(table, "respawn", 1, kLongestRespawn, "1초에서 86400초(하루)"))
            slot.respawn = std::int32_t(*respawn);
        else if (!table.get("respawn") && !chain)
            problem(table.source(), "슬롯에 `respawn`(나타나기까지 걸리는 초)이 없습니다");

        slot.press = chain ? SlotPress::Kill : SlotPress::Toggle;
        if (const auto press = chain ? oneOf(table, "press", {"kill", "restart"}) : std::nullopt) {
            slot.press = *press == 0 ? SlotPress::Kill : SlotPress::Restart;
            if (slot.press == SlotPress::Restart && !table.get("respawn"))
                problem(table.get("press")->source(), "다시 시작하는 슬롯에는 `respawn`이 있어야 합니다");
        }
        if (const auto marks = typed<bool>(table, "marks_killed", "true나 false여야 합니다"))
            slot.marksKilled = *marks;
        if (const auto leaves = integerIn(table, "leaves_after", 1, kLongestRespawn, "1초에서 86400초"))
            slot.leavesAfter = std::int32_t(*leaves);

        slot.summary = " 뒤 [" + slot.name + "]";
        if (const auto summary = text(table, "summary", kLongestText))
            slot.summary = *summary;
        if (const auto first = text(table, "summary_first", kLongestText))
            slot.summaryFirst = *first;
        if (const auto unknown = text(table, "summary_unknown", kLongestText))
            slot.summaryUnknown = *unknown;
        if (const toml::node* known = table.get("known_when_killed")) {
            if (!slot.summaryUnknown.empty() || table.get("summary_unknown"))
                readIdList(*known, "known_when_killed");
            else
                problem(known->source(), "`known_when_killed`는 `summary_unknown`과 함께 씁니다");
        } else if (table.get("summary_unknown")) {
            problem(
                table.get("summary_unknown")->source(),
                "`summary_unknown`에는 `known_when_killed`(어느 슬롯이 Killed면 알려지는지)가 있어야 합니다");
        }
        if (const toml::node* place = table.get("place"))
            readPlace(*place, slot);
        return m_problems.size() == before;
    }

    void readIdList(const toml::node& node, std::string_view key)
    {
        const auto* list = node.as_array();
        if (!list || list->empty() ||
            !std::all_of(list->begin(), list->end(), [](const toml::node& n) { return n.is_string(); })) {
            problem(node.source(), topic(key) + " 슬롯 id의 목록이어야 합니다 (예: [\"a\", \"b\"])");
            return;
        }
    }

    void readPlace(const toml::node& node, SlotDefinition& slot)
    {
        const auto* list = node.as_array();
        std::array<int, 4> place{};
        bool good = list && list->size() == 4;
        for (std::size_t i = 0; good && i < 4; ++i) {
            const auto* value = (*list)[i].as_integer();
            good = value && value->get() >= 0 && value->get() <= (i % 2 == 0 ? kPageWidth : kPageHeight);
            if (good)
                place[i] = int(value->get());
        }
        good = good && place[1] >= kPageTop && place[2] >= 8 && place[3] >= 8 &&
               place[0] + place[2] <= kPageWidth && place[1] + place[3] <= kPageHeight;
        if (!good) {
            problem(node.source(), "`place`는 [x, y, 너비, 높이]이고 시계와 요약 아래, 보드 안(x 0~" +
                                       std::to_string(kPageWidth) + ", y " + std::to_string(kPageTop) + "~" +
                                       std::to_string(kPageHeight) + ")에 들어가야 합니다");
            return;
        }
        slot.place = place;
    }

    // Slot ids named in the file, by index.
    int slotIndex(std::string_view id) const
    {
        for (std::size_t i = 0; i < m_board.slots.size(); ++i)
            if (m_board.slots[i].id == id)
                return int(i);
        return -1;
    }

    // The slot a link's key names, or a problem; -2 when the key is absent.
    int linkedSlot(const toml::table& table, std::string_view key)
    {
        const toml::node* node = table.get(key);
        if (!node)
            return -2;
        const auto* value = node->as_string();
        if (!value) {
            problem(node->source(), topic(key) + " 슬롯 id(문자열)여야 합니다");
            return -1;
        }
        const int index = slotIndex(value->get());
        if (index < 0)
            problem(node->source(), subject(key) + " 가리키는 슬롯 " + subject(value->get()) + " 없습니다");
        return index;
    }

    void resolveKnownWhenKilled()
    {
        for (std::size_t i = 0; i < m_board.slots.size(); ++i) {
            const toml::node* known = m_tables[i]->get("known_when_killed");
            if (!known)
                continue;
            for (const toml::node& element : *known->as_array()) {
                const int index = slotIndex(element.as_string()->get());
                if (index < 0)
                    problem(element.source(), "`known_when_killed`가 가리키는 슬롯 " +
                                                  subject(element.as_string()->get()) + " 없습니다");
                else
                    m_board.slots[i].knownWhenKilled.push_back(index);
            }
        }
    }

    void readChain(const toml::table& root)
    {
        const toml::node* node = root.get("chain");
        if (!node)
            return;
        if (m_board.rule != BoardRule::Chain) {
            problem(node->source(), "`chain`은 rule = \"chain\"인 보드에만 씁니다");
            return;
        }
        const auto* links = node->as_array();
        if (!links || !links->is_array_of_tables()) {
            problem(node->source(), "`chain`은 [[chain]] 표로 씁니다");
            return;
        }
        for (const toml::node& element : *links) {
            const toml::table& table = *element.as_table();
            checkKeys(table, {"after", "start", "clear", "if_killed", "unless_killed"});
            ChainLink link;
            link.after = linkedSlot(table, "after");
            link.start = linkedSlot(table, "start");
            link.clear = linkedSlot(table, "clear");
            link.ifKilled = linkedSlot(table, "if_killed");
            link.unlessKilled = linkedSlot(table, "unless_killed");
            if (link.after == -2)
                problem(table.source(), "`after`(어느 슬롯을 잡은 뒤인지)가 없습니다");
            if ((link.start == -2) == (link.clear == -2))
                problem(table.source(), "`start`나 `clear` 중 하나만 써야 합니다");
            if (link.after >= 0 && link.start >= 0 && link.after == link.start)
                problem(table.get("start")->source(),
                        "슬롯 " + subject(m_board.slots[std::size_t(link.start)].id) +
                            " 자기 자신을 다시 시작합니다: 그런 슬롯은 press = \"restart\"로 쓰세요");
            if (link.start >= 0 && m_board.slots[std::size_t(link.start)].respawn == 0)
                problem(table.get("start")->source(), "`start`가 가리키는 슬롯 " +
                                                          subject(m_board.slots[std::size_t(link.start)].id) +
                                                          " `respawn`이 없습니다");
            if (link.after >= 0 && m_board.slots[std::size_t(link.after)].press == SlotPress::Restart)
                problem(table.get("after")->source(), "슬롯 " +
                                                          topic(m_board.slots[std::size_t(link.after)].id) +
                                                          " 다시 시작하는 슬롯이라 잡은 뒤가 없습니다");
            for (int* index : {&link.after, &link.start, &link.clear, &link.ifKilled, &link.unlessKilled})
                if (*index == -2)
                    *index = -1;
            m_board.chain.push_back(link);
        }
    }

    const PictureCheck& m_pictures;
    BoardDefinition m_board;
    std::vector<BoardFileProblem> m_problems;
    std::vector<const toml::table*> m_tables; // the slots' tables, by key
    bool m_slotsGood = true;
};

} // namespace

std::string BoardFileProblem::message() const
{
    if (line <= 0)
        return text;
    return std::to_string(line) + "행 " + std::to_string(column) + "열: " + text;
}

BoardFileResult readBoardText(std::string_view text, const PictureCheck& pictures)
{
    return Reader(pictures).read(text);
}

BoardFileResult readBoardFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {std::nullopt, {{0, 0, "파일을 읽을 수 없습니다"}}};
    std::string text(kBoardFileMaxBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    const std::filesystem::path folder = path.parent_path();
    return readBoardText(text, [&](const std::string& name) { return checkPictureInFolder(folder, name); });
}

std::optional<std::string> checkPictureInFolder(const std::filesystem::path& folder, const std::string& name)
{
    const std::filesystem::path path = folder / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return "그림 파일 `" + name + "`: 보드 파일과 같은 폴더에 없습니다";
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 8> head{};
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    static constexpr std::array<unsigned char, 8> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const bool png = in.gcount() == 8 && head == kPng;
    const bool jpeg = in.gcount() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    if (!png && !jpeg)
        return "그림 파일 `" + name + "`: PNG나 JPEG 그림이 아닙니다";
    return std::nullopt;
}

} // namespace vek
