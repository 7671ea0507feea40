// docs/api.md against the codec: each table of the codec's protocol tables has its table in the document,
// marked "<!-- codec: NAME -->" before it, and each of its entries a row there whose columns say what
// the codec says; a row that names nothing of the codec fails as well. So the document cannot drift
// from the code that speaks the protocol.
#include "link/ApiCodec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::string>;

// The document's marked tables: marker name -> rows (cells trimmed, backticks dropped), header and rule
// left out.
std::map<std::string, std::vector<Row>> ReadTables(std::istream& in, std::vector<std::string>& problems)
{
    std::map<std::string, std::vector<Row>> tables;
    const std::string open = "<!-- codec: ", close = " -->";
    std::string line, marker;
    int tableLine = 0;  // lines of the current table read so far
    while (std::getline(in, line)) {
        if (line.rfind(open, 0) == 0 && line.size() > open.size() + close.size() &&
            line.compare(line.size() - close.size(), close.size(), close) == 0) {
            marker = line.substr(open.size(), line.size() - open.size() - close.size());
            if (tables.count(marker)) problems.push_back("two tables are marked " + marker);
            tables[marker];
            tableLine = 0;
            continue;
        }
        if (marker.empty()) continue;
        if (line.empty() || line[0] != '|') {
            if (tableLine > 0 || !line.empty()) marker.clear();  // the table ended, or none followed
            continue;
        }
        if (tableLine++ < 2) continue;  // header and rule
        Row row;
        std::string cell;
        std::istringstream cells(line.substr(1));
        while (std::getline(cells, cell, '|')) {
            std::string text;
            for (char c : cell)
                if (c != '`') text += c;
            const size_t first = text.find_first_not_of(' ');
            const size_t last = text.find_last_not_of(' ');
            row.push_back(first == std::string::npos ? "" : text.substr(first, last - first + 1));
        }
        tables[marker].push_back(row);
    }
    return tables;
}

// Each expected row (its first cell the key) has one row of the document that begins with the same cells;
// each row of the document has an expected row. Problems are named for the reader of a failure.
void Compare(const std::string& name, const std::vector<Row>& expected, const std::vector<Row>& rows,
             std::vector<std::string>& problems)
{
    std::map<std::string, const Row*> byKey;
    for (const Row& row : rows) {
        if (row.empty()) continue;
        if (!byKey.emplace(row[0], &row).second) problems.push_back(name + ": two rows for " + row[0]);
    }
    std::map<std::string, bool> known;
    for (const Row& want : expected) {
        known[want[0]] = true;
        auto it = byKey.find(want[0]);
        if (it == byKey.end()) {
            problems.push_back(name + ": " + want[0] + " has no row");
            continue;
        }
        const Row& have = *it->second;
        for (size_t i = 1; i < want.size(); ++i) {
            const std::string cell = i < have.size() ? have[i] : "(missing)";
            if (cell != want[i])
                problems.push_back(name + ": the row of " + want[0] + " says '" + cell + "' in column " +
                                   std::to_string(i + 1) + ", the codec '" + want[i] + "'");
        }
    }
    for (const auto& [key, row] : byKey)
        if (!known.count(key)) problems.push_back(name + ": the row " + key + " names nothing of the codec");
}

template <size_t N>
std::vector<Row> FieldRows(const api_wire::FieldSpec (&fields)[N])
{
    std::vector<Row> rows;
    for (const auto& f : fields)
        rows.push_back({f.name, std::to_string(f.field.offset), std::to_string(f.field.size), f.type, f.use});
    return rows;
}

template <size_t N>
std::vector<Row> ValueRows(const api_wire::ValueSpec (&values)[N])
{
    std::vector<Row> rows;
    for (const auto& v : values) rows.push_back({std::to_string(v.value), v.word});
    return rows;
}

std::string WriterWord(api_wire::Writer writer)
{
    switch (writer) {
    case api_wire::Writer::Client: return "client";
    case api_wire::Writer::Orvane: return "orvane";
    case api_wire::Writer::Both: return "client and orvane";
    }
    return "?";
}

// Every table of the codec, as the rows its document table must begin with.
std::map<std::string, std::vector<Row>> CodecTables()
{
    using namespace api_wire;
    std::map<std::string, std::vector<Row>> tables;
    for (const AreaSpec& a : kAreas) tables["kAreas"].push_back({a.name, std::to_string(a.size), WriterWord(a.writer)});
    for (const Exchange& e : kExchanges)
        tables["kExchanges"].push_back({e.request, e.readArea, e.answer,
                                        std::string(e.writtenArea) + (e.alsoWritten ? std::string(" and ") + e.alsoWritten : "")});
    for (const NumberSpec& n : kNumbers) tables["kNumbers"].push_back({n.name, std::to_string(n.value)});
    tables["kInFields"] = FieldRows(kInFields);
    tables["kOutFields"] = FieldRows(kOutFields);
    tables["kLiteFields"] = FieldRows(kLiteFields);
    tables["kMassHeaderFields"] = FieldRows(kMassHeaderFields);
    tables["kMassEntryFields"] = FieldRows(kMassEntryFields);
    tables["kTriggerForms"] = ValueRows(kTriggerForms);
    tables["kTriggerModes"] = ValueRows(kTriggerModes);
    tables["kTriggerStatuses"] = ValueRows(kTriggerStatuses);
    tables["kInformModes"] = ValueRows(kInformModes);
    tables["kInformStatuses"] = ValueRows(kInformStatuses);
    tables["kStandModes"] = ValueRows(kStandModes);
    tables["kStandStatuses"] = ValueRows(kStandStatuses);
    tables["kSlotStates"] = ValueRows(kSlotStates);
    tables["kDoorCodes"] = ValueRows(kDoorCodes);
    tables["kJetwayTypes"] = ValueRows(kJetwayTypes);
    return tables;
}

std::string Joined(const std::vector<std::string>& problems)
{
    std::string text;
    for (const std::string& p : problems) text += "\n  " + p;
    return text;
}

TEST(ApiDocument, EveryTableOfTheCodecHasItsRowsAndNoOthers)
{
    std::ifstream in(VELK_API_DOC);
    ASSERT_TRUE(in) << "cannot read " << VELK_API_DOC;
    std::vector<std::string> problems;
    const auto document = ReadTables(in, problems);
    const auto codec = CodecTables();
    for (const auto& [name, rows] : codec) {
        auto it = document.find(name);
        if (it == document.end()) problems.push_back(name + ": no table is marked <!-- codec: " + name + " -->");
        else Compare(name, rows, it->second, problems);
    }
    for (const auto& [name, rows] : document)
        if (!codec.count(name)) problems.push_back("the table marked " + name + " is no table of the codec");
    EXPECT_TRUE(problems.empty()) << VELK_API_DOC << ":" << Joined(problems);
}

// The page's build of a client: the block marked "<!-- cmake: examples/api_client/CMakeLists.txt -->"
// quotes that file's lines (its comments and blank lines left out), and the page's g++ command names the
// archive of every library those lines link that the file does not make itself (velk_options gives only
// the include folder and the warnings). A change of the example's build fails here until the page follows.
std::vector<std::string> CodeLines(std::istream& in)
{
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line[first] != '#') lines.push_back(line);
    }
    return lines;
}

TEST(ApiDocument, TheBuildOfAClientIsTheExampleClients)
{
    std::ifstream cmake(VELK_API_CLIENT_CMAKE);
    ASSERT_TRUE(cmake) << "cannot read " << VELK_API_CLIENT_CMAKE;
    const std::vector<std::string> file = CodeLines(cmake);

    std::ifstream in(VELK_API_DOC);
    ASSERT_TRUE(in) << "cannot read " << VELK_API_DOC;
    std::vector<std::string> quoted, commands;
    std::string line;
    bool marked = false, inBlock = false;
    while (std::getline(in, line)) {
        if (line == "<!-- cmake: examples/api_client/CMakeLists.txt -->") marked = true;
        else if (marked && !inBlock && line.rfind("```", 0) == 0) inBlock = true;
        else if (inBlock && line.rfind("```", 0) == 0) marked = inBlock = false;
        else if (inBlock && !line.empty()) quoted.push_back(line);
        // A command goes on over the lines that end in a backslash.
        if (!commands.empty() && commands.back().ends_with('\\')) commands.back() += "\n" + line;
        else if (line.find("g++ ") != std::string::npos) commands.push_back(line);
    }
    EXPECT_EQ(quoted, file) << VELK_API_DOC << " quotes other lines than " << VELK_API_CLIENT_CMAKE;

    // The libraries the lines link, less the targets the file makes and the options target.
    std::set<std::string> made, linked;
    for (const std::string& code : file) {
        std::istringstream words(code.substr(code.find('(') + 1));
        std::string word, head = code.substr(0, code.find('('));
        const bool library = head == "velk_library", executable = head == "add_executable";
        bool deps = head == "target_link_libraries";
        for (bool first = true; words >> word; first = false) {
            if (word.back() == ')') word.pop_back();
            if (first) {
                if (library || executable) made.insert(word);
                continue;
            }
            if (word == "DEPS" || word == "PRIVATE" || word == "PUBLIC") deps = true;
            else if (word == "SOURCES") deps = false;
            else if (deps && !word.empty()) linked.insert(word);
        }
    }
    linked.erase("velk_options");
    for (const std::string& target : made) linked.erase(target);
    ASSERT_FALSE(linked.empty()) << "no library found in " << VELK_API_CLIENT_CMAKE;
    ASSERT_EQ(commands.size(), 1u) << VELK_API_DOC << " should have one g++ command";
    for (const std::string& target : linked)
        EXPECT_NE(commands[0].find("lib" + target + ".a"), std::string::npos)
            << "the g++ command of " << VELK_API_DOC << " does not link lib" << target << ".a";
}

// The reader and the comparison themselves, on a small document: a row that disagrees, a missing row, a
// row of nothing, and a table without its marker are each told.
TEST(ApiDocument, TheCheckTellsEachKindOfDrift)
{
    std::istringstream in("text\n"
                          "<!-- codec: kNumbers -->\n"
                          "| constant | value | meaning |\n"
                          "|---|---|---|\n"
                          "| `kVersion` | 3 | wrong |\n"
                          "| `kGone` | 1 | names nothing |\n"
                          "\n"
                          "| `kSlots` | 4 | outside any marked table |\n");
    std::vector<std::string> problems;
    const auto document = ReadTables(in, problems);
    ASSERT_EQ(document.count("kNumbers"), 1u);
    EXPECT_EQ(document.at("kNumbers").size(), 2u);
    Compare("kNumbers", {{"kVersion", "2"}, {"kSlots", "4"}}, document.at("kNumbers"), problems);
    const std::vector<std::string> expected = {
        "kNumbers: the row of kVersion says '3' in column 2, the codec '2'",
        "kNumbers: kSlots has no row",
        "kNumbers: the row kGone names nothing of the codec",
    };
    EXPECT_EQ(problems, expected) << Joined(problems);
}

}  // namespace
